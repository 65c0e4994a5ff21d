// The events command: launches recorded per store file (and files from before that), the name,
// launch and time filters, the parameters read back in --json, and CSV records.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/commands/EventsCommand.h"
#include "app/host/AnalyticsStore.h"
#include "app/host/EventParams.h"
#include "tests/app/StoredEvents.h"
#include "tests/support/TestPlatform.h"

using app::AnalyticsEvent;
using app::AnalyticsStore;
using app::EventsFormat;
using app::EventsOptions;
using testsupport::TempDir;

namespace {

// Splits at line feeds and gives no empty element for the one that ends the text. A carriage
// return stays on its line, and a quoted CSV field with a line break counts as two lines, so use
// it on CSV whose fields have none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

// Checks the exit code and returns stdout. What the command wrote to stderr is shown if that check
// fails and is otherwise lost, so tests about messages call the command themselves.
std::string RunEvents(const std::filesystem::path& dir, const EventsOptions& o, int expectCode = 0) {
  std::ostringstream out, err;
  EXPECT_EQ(app::RunEventsCommand(dir, o, out, err), expectCode) << err.str();
  return out.str();
}

// ASSERT needs a void function and returns from this one alone: after a failed statement the
// calling test is marked as failed but goes on.
void Exec(sqlite3* db, const char* sql) {
  char* msg = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
}

}  // namespace

// Every AnalyticsStore opened on the file stands for one launch. The number is taken with the
// first event and not at opening, so the quiet store in the middle leaves no gap and the third one
// gets 2.
TEST(AnalyticsStore, EachReportingLaunchGetsTheNextNumberAndOneThatReportsNothingTakesNone) {
  TempDir dir;
  const auto file = AnalyticsStore::FileIn(dir.path());
  {
    AnalyticsStore s(file);
    s.append("umeng", "a", "1");
    s.append("umeng", "b", "2");
  }
  { AnalyticsStore quiet(file); }  // a launch without events
  {
    AnalyticsStore s(file);
    s.append("umeng", "c", "3");
  }
  auto events = StoredEvents(dir.path());
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].launch, 1);
  EXPECT_EQ(events[1].launch, 1);
  EXPECT_EQ(events[2].launch, 2);
}

TEST(AnalyticsStore, AFileFromBeforeLaunchesIsReadAsIsAndMigratedWhenNextWritten) {
  TempDir dir;
  const auto file = AnalyticsStore::FileIn(dir.path());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The table as it was without a launch column, with one named event and one whose name is
    // NULL, to see that both survive.
    Exec(db,
         "CREATE TABLE events (seq INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,"
         " vendor TEXT NOT NULL, name TEXT, param TEXT NOT NULL);"
         "INSERT INTO events (time_ms, vendor, name, param) VALUES (1700000000000, 'umeng', 'old', "
         "'reporter,unity');"
         "INSERT INTO events (time_ms, vendor, name, param) VALUES (1700000000001, 'umeng', NULL, 'x');");
    // Closed before the store opens the same file, so that this connection cannot hold a lock on
    // it.
    sqlite3_close(db);
  }
  auto before = StoredEvents(dir.path());  // reading does not migrate
  ASSERT_EQ(before.size(), 2u);
  // 0 stands for an event whose launch was not recorded; real launches start at 1.
  EXPECT_EQ(before[0].launch, 0);
  EXPECT_EQ(before[1].name, std::nullopt);
  {
    AnalyticsStore s(file);
    ASSERT_TRUE(s.ok());
    s.append("umeng", "new", "reporter,unity");
  }
  auto after = StoredEvents(dir.path());
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].name, std::optional<std::string>("old"));
  EXPECT_EQ(after[0].timeMs, 1700000000000);
  EXPECT_EQ(after[0].launch, 0);
  // The new event goes on behind the two old ones in sequence, while its launch is 1 because the
  // old rows count as launch 0.
  EXPECT_EQ(after[2].sequence, 3);
  EXPECT_EQ(after[2].launch, 1);
}

TEST(EventsFilter, NameGlobLaunchAndTimeBoundsEachNarrowTheList) {
  // Builds an event from the three things a filter looks at. A null name leaves the optional
  // empty, which is not the same as an empty name.
  auto ev = [](const char* name, int64_t launch, int64_t t) {
    AnalyticsEvent e;
    if (name)
      e.name = name;
    e.launch = launch;
    e.timeMs = t;
    return e;
  };
  const std::vector<AnalyticsEvent> events = {ev("level0_enter", 1, 1000), ev("level0_success", 1, 2000),
                                              ev("Admob-Interstitial", 2, 3000), ev(nullptr, 2, 4000),
                                              ev("level1_enter", 3, 5000)};
  struct Case {
    const char* what;
    app::EventsFilter filter;
    std::vector<size_t> kept;
  };
  app::EventsFilter names;
  // One matching glob is enough: the first keeps events 0 and 4, the second event 2.
  names.names = {"level*_enter", "Admob-*"};
  app::EventsFilter launch2;
  launch2.launch = 2;
  app::EventsFilter last;
  // A placeholder for the newest launch. Its number comes in as the second argument of matches(),
  // which is 3 below, so the filter itself need not know the store.
  last.launch = app::EventsFilter::kLastLaunch;
  app::EventsFilter window;
  // The window is half open: of the times 1000 to 5000, the event at 2000 is kept and the one at
  // 4000 is not. Adjoining windows therefore share no event.
  window.sinceMs = 2000;  // at or after
  window.untilMs = 4000;  // before
  app::EventsFilter all;
  all.names = {"*"};
  const std::vector<Case> cases = {{"globs, any matches", names, {0, 2, 4}},
                                   {"one launch", launch2, {2, 3}},
                                   {"last launch", last, {4}},
                                   {"time window", window, {1, 2}},
                                   {"a glob never keeps a none name", all, {0, 1, 2, 4}}};
  for (const Case& c : cases) {
    std::vector<size_t> kept;
    for (size_t i = 0; i < events.size(); ++i)
      if (c.filter.matches(events[i], 3))
        kept.push_back(i);
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

TEST(EventsFilter, TimesAreUtcDatesOrSpansBeforeNowAndAnythingElseIsRefused) {
  // A fixed present makes the results for spans exact: 90s is now minus 90000 ms, 3d is now minus
  // 259200000 ms.
  const int64_t now = 1'800'000'000'000;
  struct Case {
    const char* text;
    std::optional<int64_t> ms;
  };
  // 1797984000000 is midnight UTC on 2026-12-23, and the other times of that day are added to it.
  // A time without Z is UTC as well, and an offset such as +01:00 is refused and not converted. A
  // day like 30 February is refused too, where a lenient parser might roll it into March.
  const std::vector<Case> cases = {
      {"2026-12-23", 1'797'984'000'000},
      {"2026-12-23T19:05", 1'797'984'000'000 + (19 * 3600 + 5 * 60) * 1000LL},
      {"2026-12-23 19:05:30Z", 1'797'984'000'000 + (19 * 3600 + 5 * 60 + 30) * 1000LL},
      {"2026-12-23T19:05:30.250Z", 1'797'984'000'000 + (19 * 3600 + 5 * 60 + 30) * 1000LL + 250},
      {"90s", now - 90'000},
      {"15m", now - 900'000},
      {"2h", now - 7'200'000},
      {"3d", now - 3 * 86'400'000LL},
      {"2026-02-30", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-12-23T25:00", std::nullopt},
      {"2026-12-23T19:05+01:00", std::nullopt},
      {"yesterday", std::nullopt},
      {"5w", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::ParseEventTime(c.text, now), c.ms) << c.text;
}

TEST(EventsCommand, BadFilterValuesAreUsageErrorsNamingOptionAndValue) {
  TempDir dir;
  // Each function spoils one option and leaves the rest at their defaults, so the exit code 2 can
  // be put down to that option. The folder holds no store, which by itself would give 0, so the
  // values are checked regardless of it.
  for (auto set : std::vector<std::function<void(EventsOptions&)>>{
           [](EventsOptions& o) { o.launch = "first"; }, [](EventsOptions& o) { o.since = "soon"; },
           [](EventsOptions& o) { o.until = "2026-1-2"; }}) {
    EventsOptions o;
    set(o);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunEventsCommand(dir.path(), o, out, err), 2);
    EXPECT_NE(err.str().find("--"), std::string::npos) << err.str();
  }
}

TEST(EventsCommand, JsonAddsTheParametersAsAnObjectAndKeepsTheExactString) {
  TempDir dir;
  // The cases are a value with a comma in it, an ordinary level report, pairs without a value or
  // with an empty or repeated key, and no parameters at all.
  const std::vector<std::string> params = {
      "reporter,unity|ad-id,b5bacad80a0fb1|event-name,onAdFailed|event-value,code 3, no fill",
      "reporter,unity|game_level,3|game_status,1|game_duration,5120|game_user_level,0",
      "reporter,unity|flag|empty,|game_level,1|game_level,2",
      "",
  };
  {
    AnalyticsStore s(AnalyticsStore::FileIn(dir.path()));
    for (const auto& p : params)
      s.append("umeng", "e", p);
  }
  EventsOptions o;
  o.format = EventsFormat::Json;
  auto lines = Lines(RunEvents(dir.path(), o));
  ASSERT_EQ(lines.size(), params.size());
  std::vector<nlohmann::json> j;
  for (const auto& l : lines)
    j.push_back(nlohmann::json::parse(l));
  for (size_t i = 0; i < params.size(); ++i) {
    // "param" keeps the exact text beside the object, because the object cannot hold everything:
    // the second game_level of the third case is lost in it.
    EXPECT_EQ(j[i]["param"], params[i]);
    EXPECT_EQ(j[i]["launch"], 1);
  }
  EXPECT_EQ(j[0]["params"]["reporter"], "unity");
  EXPECT_EQ(j[0]["params"]["event-value"], "code 3, no fill");  // split at the first comma only
  EXPECT_EQ(j[1]["params"]["game_duration"], "5120");
  EXPECT_TRUE(j[2]["params"]["flag"].is_null());  // a pair without a value
  // "empty," has a comma with nothing behind it and gives an empty string, whereas "flag" without
  // a comma gives null.
  EXPECT_EQ(j[2]["params"]["empty"], "");
  EXPECT_EQ(j[2]["params"]["game_level"], "1");  // the first of two pairs with one key
  EXPECT_TRUE(j[3]["params"].is_object());
  EXPECT_TRUE(j[3]["params"].empty());
}

TEST(EventsCommand, CsvQuotesFieldsThatNeedItAndFiltersApply) {
  TempDir dir;
  {
    AnalyticsStore s(AnalyticsStore::FileIn(dir.path()));
    s.append("umeng", "say \"hi\"", "reporter,unity|text,line1\nline2");
    s.append("umeng", "level0_enter", "reporter,unity");
  }
  {
    AnalyticsStore s(AnalyticsStore::FileIn(dir.path()));
    s.append("umeng", "level1_enter", "reporter,unity");
  }
  EventsOptions o;
  o.format = EventsFormat::Csv;
  const std::string csv = RunEvents(dir.path(), o);
  // CSV records end in CR LF, so the header is cut at that pair.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "sequence,time,launch,vendor,name,param");
  // A quote inside a field is doubled, and a field with a quote, comma or line break is put in
  // quotes; the line break itself is kept as it is. The launch and the vendor need no quotes and
  // have none.
  EXPECT_NE(csv.find(",1,umeng,\"say \"\"hi\"\"\",\"reporter,unity|text,line1\nline2\"\r\n"),
            std::string::npos)
      << csv;

  // The glob matches level0_enter of launch 1 and level1_enter of launch 2, and "last" then leaves
  // just the second. The filters are combined, so an event has to pass both.
  o.names = {"level*"};
  o.launch = "last";
  auto lines = Lines(RunEvents(dir.path(), o));
  // The header and one event.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(",2,umeng,level1_enter,\"reporter,unity\""), std::string::npos) << lines[1];
}

TEST(EventParams, PairsSplitAtBarsAndTheFirstComma) {
  // Splits into reporter, a, b and c. The value of a is "1,2" because the comma after the first
  // belongs to it, b has no comma and so no value, and c has an empty one.
  auto p = app::ParseEventParams("reporter,unity|a,1,2|b|c,");
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1], (std::pair<std::string, std::optional<std::string>>("a", "1,2")));
  EXPECT_EQ(p[2].second, std::nullopt);
  EXPECT_EQ(app::EventParamValue(p, "c"), std::optional<std::string>(""));
  // An unknown key gives nullopt, which keeps it apart from the key c with its empty value.
  EXPECT_EQ(app::EventParamValue(p, "zz"), std::nullopt);
}

// Filters that cannot match are said to be so: a malformed glob is refused (exit 2), a launch
// the store does not hold is named on stderr with the launches it does hold.
TEST(EventsCommand, SaysWhenAFilterCannotMatch) {
  TempDir dir;
  const auto file = AnalyticsStore::FileIn(dir.path());
  {
    AnalyticsStore s(file);
    s.append("umeng", "a", "1");
  }
  struct Case {
    const char* name;
    std::vector<std::string> globs;
    std::optional<std::string> launch;
    int code;
    const char* err;  // part of stderr, "" for none
  };
  // A glob that cannot be read is a usage error with code 2, even when it follows a good one. In
  // "[]a]" the first bracket after the opening one belongs to the set, and "\[" is an escaped
  // bracket, so both are well formed. A launch that is not in the store is a valid question with
  // an empty answer and gives 0.
  const std::vector<Case> cases = {
      {"unclosed [", {"["}, std::nullopt, 2, "not a well-formed glob"},
      {"unclosed set after a good glob",
       {"a*", "lev[0-9"},
       std::nullopt,
       2,
       "'lev[0-9' is not a well-formed"},
      {"lone backslash", {"a\\"}, std::nullopt, 2, "lone"},
      {"closed sets", {"[]a]", "[!b]", "\\["}, std::nullopt, 0, ""},
      {"launch not recorded", {}, "2", 0, "no events of launch 2; launches recorded: 1"},
      {"launch 0", {}, "0", 0, "no events of launch 0; launches recorded: 1"},
      {"launch recorded", {}, "1", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventsOptions o;
    o.names = c.globs;
    o.launch = c.launch;
    std::ostringstream out, err;
    EXPECT_EQ(app::RunEventsCommand(dir.path(), o, out, err), c.code) << err.str();
    // Tests the first character, so an empty text means that stderr must be empty too.
    if (*c.err) {
      EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    } else {
      EXPECT_EQ(err.str(), "");
    }
    if (c.launch == std::optional<std::string>("1")) {
      EXPECT_EQ(Lines(out.str()).size(), 1u);
    }
  }
}
