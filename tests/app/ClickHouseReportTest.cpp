// The events report computed in ClickHouse over every install gives the same page as the report
// over the local stores, on the same events: generated players with events on many days (levels
// past the last board, level-end markers, ads of known and unknown units, parameter strings with
// repeated keys, pairs without a value and empty values, events without a name), sent by the
// game's uploader to the real collector.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <map>
#include <random>
#include <sstream>

#include "app/host/AnalyticsStore.h"
#include "app/host/AnalyticsUploader.h"
#include "app/host/InstallId.h"
#include "app/report/ClickHouseReport.h"
#include "app/report/EventsReport.h"
#include "tests/app/LocalCollector.h"
#include "tests/app/MirrorshotExe.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using app::AnalyticsEvent;
using app::AnalyticsStore;

// One unit id sits under several placements here: "ca-inter" appears in three and "video" in two,
// so an event's ad-id alone does not settle its placement and both reports must resolve it alike.
// The banner's adid is a JSON number, while the events carry it as the text "42".
const char* kAdcfg = R"({"vendorList": [], "placeList": [
  {"name": "levelend_it", "type": "Interstitial", "adList": [
    {"source": "Admob", "adid": "ca-inter", "loadSecond": 0, "showTimes": 0},
    {"source": "Unity", "adid": "video", "loadSecond": 0, "showTimes": 0}]},
  {"name": "gethint_rv", "type": "RewardVideo", "adList": [{"source": "Admob", "adid": "ca-inter", "loadSecond": 0, "showTimes": 0}]},
  {"name": "setupinterstitial_position", "type": "Interstitial", "show": false, "adList": [{"source": "Admob", "adid": "ca-inter", "loadSecond": 0, "showTimes": 0}]},
  {"name": "two_on", "type": "Interstitial", "adList": [{"source": "Unity", "adid": "video", "loadSecond": 0, "showTimes": 0}]},
  {"name": "banner_position", "type": "Banner", "adList": [{"source": "TopOn", "adid": 42, "loadSecond": 0, "showTimes": 0}]}]})";

// One player's events over up to 12 days, in store order.
std::vector<AnalyticsEvent> GeneratePlayer(std::mt19937& random) {
  std::vector<AnalyticsEvent> out;
  // Gives 0 to n-1, so n must be positive. Plain modulo on the engine avoids the standard
  // distributions, whose results differ between libraries.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The base is a whole number of days since the epoch, thus a UTC midnight. The second pick stays
  // under 24 hours (80,000,000 of 86,400,000 ms), so it moves the start within the day chosen by
  // the first.
  const int64_t start = 1'798'761'600'000 + pick(5) * app::kDayMs + pick(80'000'000);
  int64_t t = start;
  int level = 0;
  const int launches = 1 + pick(6);
  for (int launch = 1; launch <= launches; ++launch) {
    // A gap of 0 to 2 days plus up to about 5.5 hours: launches can share a day or leave days
    // without events, which gives the retention and per-day figures something to differ on.
    t += pick(3) * app::kDayMs + pick(20'000'000);
    // Appends one event to the current launch. Every call moves the shared clock t forward by 1 to
    // 30,000 ms, so times strictly rise in store order, also across launches.
    auto add = [&](std::optional<std::string> name, std::string param) {
      AnalyticsEvent e;
      e.launch = launch;
      e.timeMs = t += 1 + pick(30'000);
      e.vendor = "umeng";
      e.name = std::move(name);
      e.param = std::move(param);
      out.push_back(std::move(e));
    };
    add("iner_arrive", "reporter,unity");  // before any level of the launch: belongs to none
    const int boards = 1 + pick(6);
    // The level is declared outside the launch loop and carries on from one launch to the next, so
    // a long-lived player passes the three boards the report knows. The board counter b starts
    // again each launch.
    for (int b = 0; b < boards; ++b, ++level) {
      // Parameters are pairs split by '|', with a ',' between key and value. Level 4 gives
      // "reporter,unity|game_level,4", and the events below append their own pairs.
      const std::string lv = "reporter,unity|game_level," + std::to_string(level);
      add("um_plus_game_level", lv + "|game_status,0|game_duration,0");
      if (pick(4) == 0)
        add("um_plus_game_level", lv + "|game_status,-1|game_duration," + std::to_string(pick(9000)));
      if (pick(5) == 0) {
        add("um_plus_game_level", lv + "|game_status,0");  // a retry
        // A retry uses up one of the launch's boards without raising the level: with boards at 3
        // and a single retry on the first, the launch covers two levels instead of three.
        ++b;
      }
      // About one win in seven carries the duration key with no value at all, which is different
      // from a duration of 0.
      const std::string won =
          pick(7) == 0 ? "|game_duration" : "|game_duration," + std::to_string(pick(60'000));
      add("um_plus_game_level", lv + "|game_status,1" + won + "|game_status,0");  // the first status counts
      add("iner_arrive", "reporter,unity");
      // Each of the three units comes up about a third of the time. "nobody" is in no placement of
      // the ad configuration, so it exercises the unknown-unit path; by its first letter it is
      // sent under the same event name as "ca-inter".
      const char* unit = pick(3) == 0 ? "video" : pick(2) ? "ca-inter" : "nobody";
      const char* net = unit[0] == 'v' ? "Unity-Interstitial" : "Admob-Interstitial";
      // Three ways an ad event can be tied to a placement: after a trigger marker, after a load
      // marker that spells the placement, or with no marker of its own. The last also puts ad-id
      // behind event-name, so a reader that relies on the order of keys would differ.
      switch (pick(3)) {
        case 0:
          add("iner_trigger", "reporter,unity");
          add(net, std::string("reporter,unity|ad-id,") + unit + "|event-name,onAdShow");
          break;
        case 1:
          add("ADSHOW_levelend_it_load", "reporter,unity");
          add(net, std::string("reporter,unity|ad-id,") + unit + "|event-name,request");
          break;
        default:
          add(net, std::string("reporter,unity|event-name,onAdReady|ad-id,") + unit);
      }
      // The named placement has "show" set to false in the configuration, and its unit is shared
      // with two others, so the name in the event says more than the unit id does.
      if (pick(6) == 0)  // an event that names its placement
        add("Admob-Interstitial",
            "reporter,unity|ad-id,ca-inter|event-name,request|placement,setupinterstitial_position");
      // The event-name key appears twice with different values; both reports have to pick the same
      // one.
      if (pick(6) == 0)
        add("TopOn-Banner", "reporter,unity|ad-id,42|event-name,onAdFailed|event-name,onAdShow");
      if (pick(8) == 0)
        add("Admob-RewardVideo", "reporter,unity|ad-id,ca-inter|event-name,onAdRewarded");
      if (pick(10) == 0)
        add("Admob-RewardVideo", "reporter,unity|ad-id,ca-inter|event-name");  // no value: not an ad event
      if (pick(10) == 0)
        add(std::nullopt, "reporter,unity|x,1");
      if (pick(10) == 0)
        add("-odd", "reporter,unity|event-name,request");  // a dash first: not an ad event
      if (pick(10) == 0)
        add("um_plus_game_level", "reporter,unity|game_level,12a|game_status,0");  // not a level
      // An empty parameter string holds no pairs at all, not one empty pair.
      if (pick(12) == 0)
        add("level_note", "");
    }
  }
  return out;
}

// Writes the events into a fresh store file with their times, all queued for upload.
void WriteStore(const fs::path& file, const std::vector<AnalyticsEvent>& events) {
  { AnalyticsStore create(file); }  // the schema
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this function only; the calling test goes on and stops at its own
  // next check.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // One transaction for all rows; otherwise SQLite would commit each insert separately, which is
  // far slower.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  // The seq column is not given, so the table numbers the rows itself; the queue insert below
  // reads those numbers back.
  sqlite3_prepare_v2(db,
                     "INSERT INTO events (time_ms, vendor, name, param, launch) VALUES (?1, ?2, ?3, ?4, ?5)",
                     -1, &ins, nullptr);
  for (const AnalyticsEvent& e : events) {
    sqlite3_bind_int64(ins, 1, e.timeMs);
    sqlite3_bind_text(ins, 2, e.vendor.c_str(), -1, SQLITE_TRANSIENT);
    // Bindings survive sqlite3_reset, so a missing name has to be bound as NULL explicitly.
    // Without that branch the event would keep the name of the one before it.
    if (e.name)
      sqlite3_bind_text(ins, 3, e.name->c_str(), -1, SQLITE_TRANSIENT);
    else
      sqlite3_bind_null(ins, 3);
    sqlite3_bind_text(ins, 4, e.param.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 5, e.launch);
    ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
    sqlite3_reset(ins);
  }
  // The statement must be finalized before the close, as sqlite3_close refuses a connection that
  // still has open statements.
  sqlite3_finalize(ins);
  // Queues every stored event under its own seq. The size is a flat 100 for each row, not measured
  // from the event.
  sqlite3_exec(db, "INSERT INTO upload_queue (seq, bytes) SELECT seq, 100 FROM events", nullptr, nullptr,
               nullptr);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

app::ClickHouseLogin Login(const testsupport::LocalCollector& c) {
  return {c.clickhouseUser(), c.clickhousePassword()};
}

// Renders the report as text for comparison, cut before the upload queue section. If that heading
// is absent, find gives npos and the whole text is kept.
std::string Text(const app::EventsReport& r) {
  std::ostringstream out;
  r.writeText(out);
  std::string s = out.str();
  return s.substr(0, s.find("\nUpload queue"));  // what the collector cannot know: the players' queues
}

TEST(ClickHouseReport, GivesTheSamePageAsTheLocalReportOnTheSameEvents) {
  testsupport::LocalCollector collector;
  ASSERT_TRUE(collector.ok()) << collector.error();
  testsupport::TempDir dir;
  // A new seed on each run, shown by the trace when a check fails. To replay a failure, put that
  // number in place of the random one.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  app::ReportContext ctx;
  ctx.boards = {"01-a.json", "02-b.json", "03-c.json"};
  std::string error;
  ASSERT_TRUE(ctx.addAdConfig(kAdcfg, "adcfg", &error)) << error;

  app::EventsReportBuilder local(ctx);
  int64_t total = 0;
  std::string firstId;
  for (int p = 0; p < 12; ++p) {
    const auto events = GeneratePlayer(random);
    const fs::path file = dir.path() / ("player" + std::to_string(p) + ".sqlite");
    WriteStore(file, events);
    // Starts a new player in the local builder; the events added until the next call count as that
    // player's, matching the separate install id used for the upload.
    local.beginSource();
    ASSERT_TRUE(AnalyticsStore::ForEach(
        file, [&](const AnalyticsEvent& e) { local.add(e); }, &error))
        << error;
    // Opened after WriteStore has closed its own connection. The uploader below is declared later,
    // so it is destroyed before the store it works on.
    AnalyticsStore store(file);
    app::UploaderConfig cfg;
    cfg.installId = app::NewInstallId();
    if (p == 0)
      firstId = cfg.installId;
    cfg.maxEvents = 37;  // several batches each
    cfg.interval = std::chrono::milliseconds(20);
    app::AnalyticsUploader uploader(store, cfg);
    uploader.setUrl(collector.url());
    uploader.setSending(true);
    ASSERT_TRUE(uploader.waitIdle(std::chrono::seconds(30)));
    // Idle alone would also be true of an empty queue; the exact count shows that each event went
    // out once.
    ASSERT_EQ(uploader.counts().sent, static_cast<int64_t>(events.size()));
    total += static_cast<int64_t>(events.size());
  }
  app::EventsReport mine = local.finish();
  // FINAL merges duplicate rows while reading, so this counts distinct events. The newline is part
  // of the server's plain-text answer.
  ASSERT_EQ(collector.query("SELECT count() FROM mirrorshot.events FINAL"), std::to_string(total) + "\n");
  {
    // The first player's events sent a second time (as after a kill before the 2xx was seen):
    // duplicate rows until the table merges them, which the report must not count.
    const fs::path file = dir.path() / "player0.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO upload_queue (seq, bytes) SELECT seq, 100 FROM events", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    AnalyticsStore store(file);
    app::UploaderConfig cfg;
    // The same install id as in the first upload is essential: under a new one these rows would
    // count as another player's events, not as duplicates.
    cfg.installId = firstId;
    cfg.interval = std::chrono::milliseconds(20);
    app::AnalyticsUploader uploader(store, cfg);
    uploader.setUrl(collector.url());
    uploader.setSending(true);
    ASSERT_TRUE(uploader.waitIdle(std::chrono::seconds(30)));
    // Shows that the second upload really took place; if nothing had been sent, the comparison
    // below would say nothing about duplicates.
    ASSERT_GT(uploader.counts().sent, 0);
  }

  app::EventsReport theirs;
  ASSERT_TRUE(app::BuildClickHouseReport(collector.clickhouseUrl(), Login(collector), app::EventsFilter{},
                                         ctx, &theirs, &error))
      << error;
  // Both reports get the same rates before they are compared, so a difference in revenue cannot
  // come from the rates.
  for (auto* r : {&mine, &theirs}) {
    r->ecpm = {{"Admob", 3.5}, {"Unity", 1.25}};
    r->estimateRevenue();
  }
  // Two empty reports would also be equal, so these checks make sure the generated events give
  // retention and several days to compare.
  EXPECT_GT(mine.retention.d1Eligible, 0);
  EXPECT_GT(mine.days.size(), 3u);
  EXPECT_EQ(Text(theirs), Text(mine));
  std::ostringstream a, b;
  mine.writeHtml(a, "t");
  theirs.writeHtml(b, "t");
  const auto cut = [](const std::string& s) { return s.substr(0, s.find("<h2 id=\"upload\">")); };
  EXPECT_EQ(cut(b.str()), cut(a.str()));

  // The time bounds apply the same way.
  app::EventsFilter bounded;
  // Players start within the first five days and may play on for many more, so a window from day 3
  // to day 8 can cut events off at both ends.
  bounded.sinceMs = 1'798'761'600'000 + 3 * app::kDayMs;
  bounded.untilMs = 1'798'761'600'000 + 8 * app::kDayMs;
  app::EventsReportBuilder part(ctx);
  for (int p = 0; p < 12; ++p) {
    // Called for every player, even one with no event in the window, so the local source count
    // starts at 12 and is corrected after finish().
    part.beginSource();
    AnalyticsStore::ForEach(
        dir.path() / ("player" + std::to_string(p) + ".sqlite"),
        [&](const AnalyticsEvent& e) {
          if (bounded.matches(e, 0))
            part.add(e);
        },
        &error);
  }
  app::EventsReport mineBounded = part.finish();
  mineBounded.sources =
      mineBounded.retention.players;  // players without events in range are no players there
  app::EventsReport theirsBounded;
  ASSERT_TRUE(app::BuildClickHouseReport(collector.clickhouseUrl(), Login(collector), bounded, ctx,
                                         &theirsBounded, &error))
      << error;
  EXPECT_EQ(Text(theirsBounded), Text(mineBounded));
}

}  // namespace

namespace {

// The report's user travels in a file or the environment, never on a command line or in what
// any program prints; a request that fails names the address without its user information.
TEST(ClickHouseReport, KeepsTheReportUsersPasswordOutOfCommandLinesAndMessages) {
  testsupport::LocalCollector collector;
  ASSERT_TRUE(collector.ok()) << collector.error();
  const std::string& password = collector.clickhousePassword();
  // An empty password is found in any text and a very short one could turn up by chance, so the
  // searches below need a long one to mean something.
  ASSERT_GE(password.size(), 16u);
  EXPECT_EQ(collector.startOutput().find(password), std::string::npos) << collector.startOutput();
  EXPECT_EQ(collector.clickhouseUrl().find('@'), std::string::npos) << collector.clickhouseUrl();
  struct stat st {};
  ASSERT_EQ(::stat(collector.credentialsFile().c_str(), &st), 0) << collector.credentialsFile();
  // The mask drops the file type bits; what is left must be read and write for the owner and
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  testsupport::TempDir data;
  // An empty optional marks a variable the run must not see, so credentials set in the developer's
  // own shell cannot make a case pass.
  const std::map<std::string, std::optional<std::string>> noDisplay = {
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"MIRRORSHOT_CLICKHOUSE_USER", std::nullopt},
      {"MIRRORSHOT_CLICKHOUSE_PASSWORD", std::nullopt}};
  const std::vector<std::string> base = {
      "events", "report", "--data-dir", data.path().string(), "--clickhouse", collector.clickhouseUrl()};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  {
    SCOPED_TRACE("the credentials file");
    const auto r = testsupport::RunProgram(
        kExe, with({"--clickhouse-credentials", collector.credentialsFile()}), noDisplay);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Funnel per board"), std::string::npos) << r.out;
  }
  {
    SCOPED_TRACE("the environment");
    auto env = noDisplay;
    env["MIRRORSHOT_CLICKHOUSE_USER"] = collector.clickhouseUser();
    env["MIRRORSHOT_CLICKHOUSE_PASSWORD"] = password;
    // The base arguments hold no credentials option, so success here rests on the two variables.
    const auto r = testsupport::RunProgram(kExe, base, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  {
    SCOPED_TRACE("a credentials file others can read is refused");
    // The same credentials as in the accepted case, now readable by group and others, so the
    // refusal comes from the file mode and not from the content.
    const std::filesystem::path open = data.path() / "open.credentials";
    std::filesystem::copy_file(collector.credentialsFile(), open);
    ::chmod(open.c_str(), 0644);
    const auto r =
        testsupport::RunProgram(kExe, with({"--clickhouse-credentials", open.string()}), noDisplay);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(password), std::string::npos) << r.err;
  }
  // An address with the password still works; a wrong password, and an address with a password
  // (a '/' in it) where nothing listens fail: no output holds a password.
  std::string port = collector.clickhouseUrl().substr(collector.clickhouseUrl().rfind(':') + 1);
  // Keeps what lies between the last ':' and the next '/': "8123/" becomes "8123". Without a slash
  // the text stays whole.
  port = port.substr(0, port.find('/'));
  // An empty user means that no credentials go into the environment and the address has to carry
  // them. The secret is the text that must not show up in any output.
  struct Case {
    std::string name, url, user, secret;
    bool works;
  };
  // The wrong password contains the real one, so a leak of either is caught. The slash matters
  // because a parser that ends the host part at the first '/' would split the password and could
  // print a piece of it.
  const std::vector<Case> cases = {
      {"wrong password", collector.clickhouseUrl(), "report", "not-" + password, false},
      {"password in the address", "http://report:" + password + "@127.0.0.1:" + port + "/", "", password,
       true},
      {"address password with a slash, nothing listening",
       "http://report:sec/ret" + password + "@127.0.0.1:1/", "", "sec/ret" + password, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = noDisplay;
    if (!c.user.empty()) {
      env["MIRRORSHOT_CLICKHOUSE_USER"] = c.user;
      env["MIRRORSHOT_CLICKHOUSE_PASSWORD"] = c.secret;
    }
    const auto r = testsupport::RunProgram(
        kExe, {"events", "report", "--data-dir", data.path().string(), "--clickhouse", c.url}, env);
    if (c.works) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
    } else {
      // A failure must also say something; empty output would pass the searches below without
      // proving anything.
      EXPECT_NE(r.exitCode, 0);
      EXPECT_FALSE(r.err.empty());
    }
    // The short fragment is searched by itself as well, since a message could hold only part of
    // the longer password.
    for (const std::string& s : {c.secret, password, std::string("sec/ret")}) {
      EXPECT_EQ(r.err.find(s), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find(s), std::string::npos) << r.out;
    }
  }
}

}  // namespace
