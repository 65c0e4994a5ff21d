// The events report: funnel, ads and interstitials counted from a small event fixture of two
// players, and the HTML page opened in headless Chromium (no errors, the funnel chart drawn).
#include <gtest/gtest.h>

#include <cctype>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/commands/EventsCommand.h"
#include "app/report/EventsReport.h"
#include "tests/support/TestPlatform.h"

// Small lists of events go through EventsReport::Build together with a board list and an ad
// configuration, and the resulting rows, text and HTML are compared with counts worked out by
// hand. Ev is the base of the other event builders and stamps events from one clock shared by the
// whole process, so a list built in order is also in time order. The store test sends the same
// fixture through AnalyticsStore and the report command instead. The page test writes the HTML to
// disk and then runs Chromium on it twice through Spawn, which passes on this process's
// environment: once for the DOM, once for a screenshot.
extern char** environ;

using app::AnalyticsEvent;
using app::EventsReport;
using testsupport::TempDir;

namespace {

// The static clock moves one second per call and is not reset between tests, so absolute times
// depend on what ran before. The base is 14 days and 8 hours after the midnight used in At, which
// leaves 16 hours before the day changes. A fixture of a few dozen events therefore stays within
// one day, and the tests that expect two player-days rely on that.
AnalyticsEvent Ev(int64_t launch, std::string name, std::string param = "reporter,unity") {
  static int64_t t = 1'800'000'000'000;
  AnalyticsEvent e;
  e.launch = launch;
  e.timeMs = t += 1000;
  e.vendor = "umeng";
  e.name = std::move(name);
  e.param = std::move(param);
  return e;
}

// In this fixture status "0" is an entry, "1" a win and "-1" a loss. Level(1, 0, "1", 4000) gives
// the param "reporter,unity|game_level,0|game_status,1|game_duration,4000|game_user_level,0":
// pairs split by "|", key and value by a comma.
AnalyticsEvent Level(int64_t launch, int level, const char* status, int durationMs = 0) {
  return Ev(launch, "um_plus_game_level",
            "reporter,unity|game_level," + std::to_string(level) + "|game_status," + status +
                "|game_duration," + std::to_string(durationMs) + "|game_user_level,0");
}

// The network and ad type travel in the event name, as in "Admob-Interstitial", while the unit and
// what happened to it travel in the param.
AnalyticsEvent Ad(int64_t launch, const char* name, const char* unit, const char* what) {
  return Ev(launch, name, std::string("reporter,unity|ad-id,") + unit + "|event-name," + what);
}

// "levelend_it" holds units of two networks, so one placement has to give two rows. The banner's
// adid is the number 42, while the events carry it as text.
const char* kAdcfg = R"({"vendorList": [], "placeList": [
  {"name": "levelend_it", "type": "Interstitial", "adList": [
    {"source": "Admob", "adid": "ca-inter", "loadSecond": 0, "showTimes": 0},
    {"source": "Unity", "adid": "video", "loadSecond": 0, "showTimes": 0}]},
  {"name": "banner_position", "type": "Banner", "adList": [{"source": "TopOn", "adid": 42, "loadSecond": 0, "showTimes": 0}]}]})";

// Player A: launch 1 wins level 0 (ad shown) and level 1; launch 2 enters level 2 and loses it.
// Player B: wins level 0 twice (a replay), enters level 1.
std::vector<std::vector<AnalyticsEvent>> TwoPlayers() {
  // Braced lists are evaluated left to right, so the times from Ev follow the order written here.
  // Some tests change events by index (player A's win at 3, player B's replay at 3 and 4), so
  // inserting or moving events means updating those indexes as well as the expected counts.
  return {
      {Level(1, 0, "0"), Ad(1, "Admob-Interstitial", "ca-inter", "request"),
       Ad(1, "Admob-Interstitial", "ca-inter", "onAdReady"), Level(1, 0, "1", 4000), Ev(1, "level0_success"),
       Ev(1, "iner_arrive"), Ev(1, "ADSHOW_levelend_it_show"), Ev(1, "iner_trigger"),
       Ad(1, "Admob-Interstitial", "ca-inter", "onAdShow"), Level(1, 1, "0"), Level(1, 1, "1", 9000),
       Ev(1, "iner_arrive"), Ev(1, "ADSHOW_levelend_it_load"), Ad(1, "TopOn-Banner", "42", "request"),
       Ad(1, "TopOn-Banner", "42", "onAdFailed"), Level(2, 2, "0"), Level(2, 2, "-1", 1000)},
      {Level(1, 0, "0"), Level(1, 0, "1", 2000), Ev(1, "iner_arrive"), Level(1, 0, "0"),
       Level(1, 0, "1", 3000), Ev(1, "iner_arrive"), Ev(1, "iner_trigger"), Level(1, 1, "0"),
       Ad(1, "Unity-Interstitial", "video", "request"), Ad(1, "Unity-Interstitial", "other-unit", "request")},
  };
}

// The check is an EXPECT because gtest's ASSERT macros return without a value and cannot be used
// in a function that returns one.
app::ReportContext Context() {
  app::ReportContext ctx;
  // The order is the level order, and levels past the end start over: with two boards, level 2
  // falls on index 0, "01-a.json".
  ctx.boards = {"01-a.json", "02-b.json"};
  std::string error;
  EXPECT_TRUE(ctx.addAdConfig(kAdcfg, "adcfg", &error)) << error;
  return ctx;
}

// Runs a program; answers its exit status (-1 when it could not start or ran past `timeout`).
int Spawn(const std::vector<std::string>& args, const std::filesystem::path& out,
          const std::filesystem::path& err, std::chrono::seconds timeout) {
  // posix_spawn wants pointers to mutable characters and `args` is const. The copy must not change
  // once argv points into its strings.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy)
    argv.push_back(a.data());
  // The argument array has to end in a null pointer. `args` needs at least the program, since
  // argv[0] is also the path to run.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptors 1 and 2 are opened in the child, so the program's output lands in the two files
  // and this process keeps its own streams.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first argument must be a full path such as the ones
  // FindChromium gives.
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0)
    return -1;
  // The steady clock keeps the time limit independent of changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // With WNOHANG, waitpid answers 0 while the child is still running, which is what keeps this
  // loop polling.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // A killed child still has to be waited for, or it would stay behind as a zombie until the
      // test process ends.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A program ended by a signal has no exit status and is also answered with -1, so a crash cannot
  // pass for status 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the bytes unchanged, which the PNG check needs. A file that cannot be opened gives an
// empty string rather than an error.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first of the two paths that is executable wins; with neither, the page test skips its
// browser part.
std::optional<std::string> FindChromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(p, X_OK) == 0)
      return std::string(p);
  return std::nullopt;
}

}  // namespace

TEST(EventsReport, FunnelPerBoardCountsPlayersEntriesWinsAndTheMedianTimeToWin) {
  const EventsReport r = EventsReport::Build(TwoPlayers(), Context());
  EXPECT_EQ(r.sources, 2);
  EXPECT_EQ(r.launches, 3);  // A1, A2, B1
  ASSERT_EQ(r.levels.size(), 2u) << "level 2 plays the first of the two boards again: its row";
  struct Want {
    int64_t level;
    const char* board;
    int playersIn, playersWon, entries, wins, losses;
    std::optional<double> median;
  };
  // Row 0 collects levels 0 and 2. Its four entries are A's levels 0 and 2 and B's two tries at
  // level 0; its loss is A's level 2; its wins took 2000, 3000 and 4000 ms, median 3000. Row 1 has
  // two entries and A's single win of 9000 ms.
  const Want want[] = {{0, "01-a.json", 2, 2, 4, 3, 1, 3000.0}, {1, "02-b.json", 2, 1, 2, 1, 0, 9000.0}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& l = r.levels[i];
    EXPECT_EQ(l.level, want[i].level);
    EXPECT_EQ(l.board, want[i].board);
    EXPECT_EQ(l.playersEntered, want[i].playersIn) << i;
    EXPECT_EQ(l.playersWon, want[i].playersWon) << i;
    EXPECT_EQ(l.entries, want[i].entries) << i;
    EXPECT_EQ(l.wins, want[i].wins) << i;
    EXPECT_EQ(l.losses, want[i].losses) << i;
    EXPECT_EQ(l.medianWinMs, want[i].median) << i;
  }
  // An even count of wins takes the mean of the middle two: without B's replay, 2000 and 4000.
  auto two = TwoPlayers();
  // Removes B's second entry and second win, at indexes 3 and 4, leaving one win per player on
  // this board.
  two[1].erase(two[1].begin() + 3, two[1].begin() + 5);
  EXPECT_EQ(EventsReport::Build(two, Context()).levels[0].medianWinMs, std::optional<double>(3000.0));
  // The mean of 2000 and 4000 equals the earlier median of three, so a second pair is tried: 2000
  // and 5000 give 3500, which neither earlier list would.
  two[0][3] = Level(1, 0, "1", 5000);
  EXPECT_EQ(EventsReport::Build(two, Context()).levels[0].medianWinMs, std::optional<double>(3500.0));
}

TEST(EventsReport, AdsAreCountedPerPlacementNetworkAndTypeAndInterstitialsPerBoard) {
  const EventsReport r = EventsReport::Build(TwoPlayers(), Context());
  // The pointer refers into r.ads and stays valid because `r` is const and outlives it; null means
  // that no row matches.
  auto find = [&](const std::string& placement, const std::string& network) -> const app::AdRow* {
    for (const auto& a : r.ads)
      if (a.placement == placement && a.network == network)
        return &a;
    return nullptr;
  };
  const auto* admob = find("levelend_it", "Admob");
  ASSERT_NE(admob, nullptr);
  EXPECT_EQ(admob->type, "Interstitial");
  // One request, one "onAdReady" counted as a fill and one "onAdShow" counted as a show.
  EXPECT_EQ(std::tie(admob->requests, admob->fills, admob->shows), std::make_tuple(1, 1, 1));
  const auto* banner = find("banner_position", "TopOn");  // a numeric "adid" matches its text
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(std::tie(banner->requests, banner->failures), std::make_tuple(1, 1));
  ASSERT_NE(find("levelend_it", "Unity"), nullptr);
  EXPECT_NE(find("(unknown)", "Unity"), nullptr);  // a unit no placement holds

  // "iner_arrive"/"iner_trigger" belong to the level that was just won in the same launch.
  EXPECT_EQ(r.levels[0].adArrivals, 3);
  // A and B each have one "iner_trigger" after winning level 0. Only A has an "onAdShow", so this
  // count follows the triggers and not the network's own events.
  EXPECT_EQ(r.levels[0].adShown, 2);
  EXPECT_EQ(r.levels[1].adArrivals, 1);
  EXPECT_EQ(r.levels[1].adShown, 0);
  // Comes from "ADSHOW_levelend_it_load" after A's win of level 1. It is not arrivals minus shown:
  // row 0 has 3 and 2, yet its count is 0.
  EXPECT_EQ(r.levels[1].adNotReady, 1);
  EXPECT_EQ(r.levels[0].adNotReady, 0);

  std::ostringstream text;
  r.writeText(text);
  EXPECT_NE(text.str().find("Funnel per board"), std::string::npos);
  EXPECT_NE(text.str().find("3.0 s"), std::string::npos) << text.str();
}

// Placements that share a unit id are rows of their own: an event goes to the placement it
// names, else to the one of its ad type that is switched on, else the row says the unit is shared.
struct SharedUnitCase {
  // Also becomes the test's name suffix, so it must stay unique after the generator below has
  // replaced its punctuation.
  const char* name;
  const char* adcfg;
  const char* param;  // after "reporter,unity"
  const char* placement;
};
// gtest finds this by argument-dependent lookup and prints the case's name in failures instead of
// the raw bytes of the struct.
void PrintTo(const SharedUnitCase& c, std::ostream* os) {
  *os << c.name;
}
class SharedUnit : public ::testing::TestWithParam<SharedUnitCase> {};

// Three placements hold unit "u1", but for an interstitial event only "levelend_it" fits: the
// second is switched off and the third is of another type.
const char* kOneOff = R"({"placeList": [
  {"name": "levelend_it", "type": "Interstitial", "show": true, "adList": [{"source": "Admob", "adid": "u1"}]},
  {"name": "setupinterstitial_position", "type": "Interstitial", "show": false, "adList": [{"source": "Admob", "adid": "u1"}]},
  {"name": "gethint_rv", "type": "RewardVideo", "show": true, "adList": [{"source": "Admob", "adid": "u1"}]}]})";
// The second placement has no "show" key and the expected row is the shared one, so a missing key
// counts as switched on.
const char* kBothOn = R"({"placeList": [
  {"name": "levelend_it", "type": "Interstitial", "show": true, "adList": [{"source": "Admob", "adid": "u1"}]},
  {"name": "setupinterstitial_position", "type": "Interstitial", "adList": [{"source": "Admob", "adid": "u1"}]}]})";

TEST_P(SharedUnit, EachRowIsOnePlacement) {
  const SharedUnitCase& c = GetParam();
  app::ReportContext ctx;
  std::string error;
  ASSERT_TRUE(ctx.addAdConfig(c.adcfg, "adcfg", &error)) << error;
  const EventsReport r =
      EventsReport::Build({{Ev(1, "Admob-Interstitial", std::string("reporter,unity|") + c.param)}}, ctx);
  // One event must give one row with one request, even when several placements hold its unit;
  // otherwise totals over the rows would count it more than once.
  ASSERT_EQ(r.ads.size(), 1u);
  EXPECT_EQ(r.ads[0].placement, c.placement);
  EXPECT_EQ(r.ads[0].requests, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedUnit,
    ::testing::Values(SharedUnitCase{"the one switched on", kOneOff, "ad-id,u1|event-name,request",
                                     "levelend_it"},
                      SharedUnitCase{"named by the event", kOneOff,
                                     "ad-id,u1|event-name,request|placement,setupinterstitial_position",
                                     "setupinterstitial_position"},
                      SharedUnitCase{"both on: shared", kBothOn, "ad-id,u1|event-name,request",
                                     "levelend_it / setupinterstitial_position (shared unit)"},
                      SharedUnitCase{"no placement", kOneOff, "ad-id,u2|event-name,request", "(unknown)"}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores here: "both on: shared" becomes
      // "both_on__shared". The cast matters because isalnum is undefined for negative char values.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      return n;
    });

// Events of one player at `day` days and `ms` milliseconds past a fixed midnight (UTC).
AnalyticsEvent At(int64_t launch, int day, int64_t ms, const char* name = "level0_enter") {
  AnalyticsEvent e = Ev(launch, name);
  e.timeMs = 1'798'761'600'000 + day * app::kDayMs + ms;  // 2027-01-01T00:00:00Z
  return e;
}

TEST(EventsReport, RetentionCountsReturnsOnDayOneAndSevenAmongPlayersWhoseDayIsInRange) {
  // A: days 0, 1, 7; B: days 0 and 2; C: day 6 only (its D1 is in range, its D7 is not);
  // D: day 7 only (neither in range: the last day read is 7).
  const std::vector<std::vector<AnalyticsEvent>> players = {{At(1, 0, 0), At(2, 1, 5000), At(3, 7, 0)},
                                                            {At(1, 0, 100), At(1, 0, 60'100), At(2, 2, 0)},
                                                            {At(1, 6, 0), At(1, 6, 20'000)},
                                                            {At(1, 7, 1)}};
  const EventsReport r = EventsReport::Build(players, Context());
  EXPECT_EQ(r.retention.players, 4);
  // A first day counts as eligible when that day plus 1 is at most 7, the last day in the data: A,
  // B and C (6 + 1 = 7). B came back on day 2, not day 1, so only A returned.
  EXPECT_EQ(std::tie(r.retention.d1Eligible, r.retention.d1Returned), std::make_tuple(3, 1));
  // A and B started on day 0, and 0 + 7 is still in range; only A has a launch on day 7.
  EXPECT_EQ(std::tie(r.retention.d7Eligible, r.retention.d7Returned), std::make_tuple(2, 1));
  // Launches by the day they began, the median of their lengths, and the players of each day.
  ASSERT_EQ(r.days.size(), 5u);
  EXPECT_EQ(app::DayText(r.days[0].day), "2027-01-01");
  EXPECT_EQ(std::tie(r.days[0].launches, r.days[0].players), std::make_tuple(2, 2));
  EXPECT_EQ(r.days[0].medianSessionMs, std::optional<double>(30'000.0));  // 0 and 60 s
  // Days without launches get no row: the rows are days 0, 1, 2, 6 and 7, so index 3 is day 6,
  // with C's single launch of 20 seconds.
  EXPECT_EQ(r.days[3].medianSessionMs, std::optional<double>(20'000.0));
  EXPECT_EQ(std::tie(r.days[4].launches, r.days[4].players), std::make_tuple(2, 2));
  EXPECT_EQ(r.playerDays, 7);  // A 3 days, B 2, C 1, D 1
}

TEST(EventsReport, EcpmEstimatesRevenuePerPlacementAndPerDailyPlayer) {
  EventsReport r = EventsReport::Build(TwoPlayers(), Context());
  r.ecpm = {{"Admob", 2000.0}, {"Unity", 500.0}};  // no value for TopOn: its shows count nothing
  // Has to follow the assignment of r.ecpm, whose values it works with, and come before writeText,
  // which prints the result.
  r.estimateRevenue();
  ASSERT_EQ(r.revenue.size(), 1u);  // the one show, an Admob interstitial of levelend_it
  EXPECT_EQ(r.revenue[0].placement, "levelend_it");
  // The rate is per thousand shows: 1 show * 2000 / 1000 = 2.0. Spread over 2 player-days, that is
  // the 1.0000 looked for in the text.
  EXPECT_DOUBLE_EQ(r.revenue[0].revenue, 2.0);
  EXPECT_EQ(r.playerDays, 2);
  std::ostringstream text;
  r.writeText(text);
  EXPECT_NE(text.str().find("per daily player"), std::string::npos);
  EXPECT_NE(text.str().find("1.0000"), std::string::npos) << text.str();
}

TEST(EventsReport, ReportCommandReadsSeveralStoresFiltersAndRefusesAMissingSource) {
  TempDir a, b, assets;
  const auto players = TwoPlayers();
  {
    // append is given neither launch nor time, so the fixture's own values are lost here and the
    // checks below avoid figures that depend on them. The inner scope destroys the store before
    // the report reads its file.
    app::AnalyticsStore s(app::AnalyticsStore::FileIn(a.path()));
    for (const auto& e : players[0])
      s.append(e.vendor, e.name, e.param);
  }
  {
    app::AnalyticsStore s(app::AnalyticsStore::FileIn(b.path()));
    for (const auto& e : players[1])
      s.append(e.vendor, e.name, e.param);
  }
  app::EventsReportOptions o;
  // One source is a directory and the other a store file, so both forms have to be accepted.
  o.sources = {a.path(), app::AnalyticsStore::FileIn(b.path())};
  std::ostringstream out, err;
  ASSERT_EQ(app::RunEventsReport(a.path(), assets.path(), o, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("from 2 players"), std::string::npos) << out.str();

  o.sources = {a.path() / "nowhere"};
  std::ostringstream out2, err2;
  EXPECT_EQ(app::RunEventsReport(a.path(), assets.path(), o, out2, err2), 2);
  EXPECT_NE(err2.str().find("nowhere"), std::string::npos);

  // No source is named now, leaving a.path(), the first argument, as the data directory. A's
  // events there include ads, which the name filter has to drop.
  o.sources = {};
  o.filter.names = {"um_plus_game_level"};
  std::ostringstream out3, err3;
  ASSERT_EQ(app::RunEventsReport(a.path(), assets.path(), o, out3, err3), 0) << err3.str();
  EXPECT_NE(out3.str().find("(no ad events)"), std::string::npos) << out3.str();
}

TEST(EventsReportPage, OpensInHeadlessChromiumWithoutErrorsAndShowsTheFunnelChart) {
  TempDir dir;
  auto events = TwoPlayers();
  // The network part of this event name is markup, so the page has to escape text that comes from
  // event names as well as the title given below.
  events[0].push_back(
      Ev(1, "<img src=x onerror=alert(1)>-Banner", "reporter,unity|ad-id,1|event-name,request"));
  const EventsReport r = EventsReport::Build(events, Context());
  const auto page = dir.path() / "report.html";
  {
    // The stream is closed at the end of this scope, so the page is complete on disk before Slurp
    // and Chromium open it.
    std::ofstream out(page);
    r.writeHtml(out, "report <test>");
  }
  const std::string html = Slurp(page);
  EXPECT_EQ(html.find("<img"), std::string::npos);                         // texts from events are escaped
  EXPECT_EQ(html.find("http://", html.find("<body")), std::string::npos);  // nothing to fetch

  const auto chromium = FindChromium();
  if (!chromium)
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";

  // Both runs share this list and one profile directory, so they must not overlap; Spawn returning
  // only after its child has ended sees to that. Logging to stderr is what brings console messages
  // into dom.err.
  std::vector<std::string> common = {*chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--enable-logging=stderr",
                                     "--user-data-dir=" + (dir.path() / "profile").string()};
  if (geteuid() == 0)
    common.push_back("--no-sandbox");  // Chromium refuses to run as root inside its sandbox
  const std::string url = "file://" + page.string();

  auto dump = common;
  dump.insert(dump.end(), {"--dump-dom", url});
  ASSERT_EQ(Spawn(dump, dir.path() / "dom.html", dir.path() / "dom.err", std::chrono::seconds(90)), 0)
      << Slurp(dir.path() / "dom.err");
  // --dump-dom prints the document as it stands after loading, scripts included, so this can
  // differ from the file that was written.
  const std::string dom = Slurp(dir.path() / "dom.html");
  const std::string errors = Slurp(dir.path() / "dom.err");
  EXPECT_EQ(errors.find("CONSOLE"), std::string::npos) << errors;  // no script error, no refused load
  EXPECT_EQ(errors.find("Content Security Policy"), std::string::npos) << errors;
  const size_t chart = dom.find("<svg id=\"funnel-chart\"");
  ASSERT_NE(chart, std::string::npos) << dom.substr(0, 2000);
  // Cut at the first closing tag after the chart's start, so bars elsewhere on the page are not
  // counted.
  const std::string funnel = dom.substr(chart, dom.find("</svg>", chart) - chart);
  long bars = 0;
  for (size_t at = funnel.find("class=\"bar\""); at != std::string::npos;
       at = funnel.find("class=\"bar\"", at + 1))
    ++bars;
  EXPECT_EQ(bars, 2 * static_cast<long>(r.levels.size()));  // players in and won, per level

  auto shot = common;
  const auto png = dir.path() / "report.png";
  shot.insert(shot.end(), {"--window-size=1000,1200", "--screenshot=" + png.string(), url});
  ASSERT_EQ(Spawn(shot, dir.path() / "shot.out", dir.path() / "shot.err", std::chrono::seconds(90)), 0)
      << Slurp(dir.path() / "shot.err");
  const std::string image = Slurp(png);
  // Asserted before the signature check because substr throws on an empty string, which is what
  // Slurp gives when no screenshot was written.
  ASSERT_GT(image.size(), 8000u);
  // A PNG file starts with the byte 0x89 and then the letters "PNG", hence the offset of 1.
  EXPECT_EQ(image.substr(1, 3), "PNG");
}
