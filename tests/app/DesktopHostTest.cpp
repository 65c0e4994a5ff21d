// The desktop host and its analytics store: round-trip of awkward texts, order, flush at close,
// a killed reporting process, the events command, and the share, mail and quit calls.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/commands/EventsCommand.h"
#include "app/host/AnalyticsStore.h"
#include "app/host/DesktopHost.h"
#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBReport.h"
#include "tests/app/StoredEvents.h"
#include "tests/support/TestPlatform.h"

using app::AnalyticsEvent;
using app::AnalyticsStore;
using app::DesktopHost;
using testsupport::TempDir;
using testsupport::TestPlatform;

namespace {

// Returns the first row of SQLite's integrity_check, which is "ok" for a sound database and a
// description of the first problem otherwise. If the file cannot be opened or the check cannot
// run, the result stays "(no answer)", so a comparison with "ok" fails in that case too.
std::string IntegrityCheck(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  // Opened for writing so that SQLite can recover from a journal that a killed writer left behind.
  // Without the create flag a missing file is an error and not a new, empty and therefore sound
  // database.
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string result = "(no answer)";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  // The statement has to go first, because sqlite3_close refuses to close a connection with an
  // open statement. Both calls accept null, which covers a failed open or prepare.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

// Texts that break naive storage or listing.
const std::vector<std::pair<std::optional<std::string>, std::string>> kAwkward = {
    {"plain", "reporter,unity"},
    {"quote's \"double\"", "reporter,unity|k,'); DROP TABLE events; --"},
    {"pipes|and,commas", "reporter,unity|a|b,c,d|,|"},
    {"line\nbreak\r\n", "reporter,unity|multi,line1\nline2\ttab\\n"},
    {"中文事件", "reporter,unity|关卡,第一关|表情,😀"},
    {std::nullopt, "reporter,unity|name,none"},
    {"", ""},
    {std::string("nul\0byte", 8), std::string("reporter,unity|z,\0end", 21)},
};

}  // namespace

TEST(AnalyticsStore, AwkwardTextsRoundTripUnchangedInReportOrder) {
  TempDir dir;
  {
    AnalyticsStore store(AnalyticsStore::FileIn(dir.path()));
    ASSERT_TRUE(store.ok());
    for (auto& [name, param] : kAwkward)
      store.append("umeng", name, param);
  }  // closing commits everything
  auto events = StoredEvents(dir.path());
  ASSERT_EQ(events.size(), kAwkward.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].sequence, static_cast<int64_t>(i + 1));
    EXPECT_EQ(events[i].vendor, "umeng");
    // The comparison is between optionals, so a missing name and an empty one, both in the table,
    // must come back as different things.
    EXPECT_EQ(events[i].name, kAwkward[i].first) << i;
    EXPECT_EQ(events[i].param, kAwkward[i].second) << i;
    // A plausibility bound in milliseconds since 1970, in September 2020. A time stored in seconds
    // would be about a thousand times too small and fail.
    EXPECT_GT(events[i].timeMs, 1'600'000'000'000);
    if (i > 0) {
      // Equal times are allowed, since several events can fall into one millisecond; the sequence
      // number gives the order.
      EXPECT_GE(events[i].timeMs, events[i - 1].timeMs);
    }
  }
}

TEST(AnalyticsStore, AnEventIsWrittenSoonWithoutAFlushAlsoAfterTheWriterSatIdle) {
  // The writer sleeps while nothing is queued; the first event wakes it, and the batch goes out
  // after a short delay (never only at the next flush or close).
  TempDir dir;
  AnalyticsStore store(AnalyticsStore::FileIn(dir.path()));
  ASSERT_TRUE(store.ok());
  // Polls until n events are written or the time is up and returns the last count, so a failure
  // shows how far the writer got. The steady clock keeps the bound right if the system time is
  // changed meanwhile.
  const auto writtenWithin = [&store](uint64_t n, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (store.written() < n && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return store.written();
  };
  // Waiting for event n before appending the next leaves the writer with nothing to do in between,
  // so rounds 2 and 3 test the wake-up after an idle spell.
  for (uint64_t n = 1; n <= 3; ++n) {
    store.append("umeng", "e" + std::to_string(n), "reporter,unity");
    EXPECT_EQ(writtenWithin(n, std::chrono::seconds(10)), n) << "event " << n;
  }
}

TEST(AnalyticsStore, ReopenedStoreContinuesTheSequenceAndFlushMakesEventsVisible) {
  TempDir dir;
  {
    AnalyticsStore store(AnalyticsStore::FileIn(dir.path()));
    store.append("umeng", "a", "1");
  }
  AnalyticsStore store(AnalyticsStore::FileIn(dir.path()));
  store.append("umeng", "b", "2");
  // Needed before the read below: append() just queues the event, and flush() returns once it is
  // in the file.
  store.flush();
  // written() counts the events of this store object and not the rows in the file, so it is 1
  // although the file now holds two.
  EXPECT_EQ(store.written(), 1u);
  auto events = StoredEvents(dir.path());  // read while the writer is still open
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].sequence, 2);
  EXPECT_EQ(events[1].name, std::optional<std::string>("b"));
}

// Pushes 20000 events through a queue of 64, so the caller outruns the writer many times over. The
// counters and the stored parameters, which are the numbers 0 to 19999 in order, show that nothing
// was dropped or swapped.
TEST(AnalyticsStore, ABurstLargerThanTheQueueLosesNothing) {
  TempDir dir;
  constexpr int kCount = 20000;
  {
    AnalyticsStore store(AnalyticsStore::FileIn(dir.path()), 64);  // a tiny queue: append must wait, not drop
    for (int i = 0; i < kCount; ++i)
      store.append("umeng", "e", std::to_string(i));
    store.flush();
    EXPECT_EQ(store.written(), static_cast<uint64_t>(kCount));
    EXPECT_EQ(store.dropped(), 0u);
  }
  auto events = StoredEvents(dir.path());
  ASSERT_EQ(events.size(), static_cast<size_t>(kCount));
  // ASSERT stops at the first wrong event, where EXPECT could print thousands of failures after a
  // single gap.
  for (int i = 0; i < kCount; ++i)
    ASSERT_EQ(events[static_cast<size_t>(i)].param, std::to_string(i));
}

// A child process reports events until it is killed, and the parent then examines the file. The
// child sends one byte through a pipe once 3000 events are flushed, so the parent knows which
// events must have survived; of those queued later the newest may be missing, but there must be no
// gap.
TEST(AnalyticsStore, KilledReporterLosesAtMostItsQueuedTailAndTheStoreOpensCleanly) {
  TempDir dir;
  const auto file = AnalyticsStore::FileIn(dir.path());
  constexpr int kFlushed = 3000;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // Created after the fork, inside the child, because fork() copies the calling thread alone and
    // a writer thread started earlier would not exist here.
    AnalyticsStore store(file);
    int i = 0;
    for (; i < kFlushed; ++i)
      store.append("umeng", "kill", std::to_string(i));
    store.flush();
    char one = 1;
    // _exit leaves at once, without running the exit handlers and flushing the output buffers that
    // the child copied from the test process.
    if (write(ready[1], &one, 1) != 1)
      _exit(3);
    for (;; ++i)  // keep reporting until killed
      store.append("umeng", "kill", std::to_string(i));
  }
  // With the parent's write end closed, a child that dies early leaves the pipe without a writer,
  // so the parent sees its end instead of waiting the full time.
  close(ready[1]);
  // Wait for the child's signal, but never hang the suite on a stuck child.
  pollfd wait{ready[0], POLLIN, 0};
  // poll() also returns 1 when the other end was closed, so readiness alone proves nothing. It
  // takes the byte read below to show that the flush was reached.
  bool signalled = poll(&wait, 1, 30000) == 1;
  char byte = 0;
  signalled = signalled && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (!signalled) {
    // The child is killed and waited for before the test fails, so that no reporting process or
    // zombie outlives it.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FAIL() << "the reporting child did not get its first events committed";
  }
  usleep(20000);  // let it be mid-stream: batches committing, more queued
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Makes sure the child was ended by the signal. Had it exited by itself, the checks below would
  // say nothing about a crash.
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(IntegrityCheck(file), "ok");
  auto events = StoredEvents(dir.path());
  ASSERT_GE(events.size(), static_cast<size_t>(kFlushed));
  for (size_t i = 0; i < events.size(); ++i) {  // a gap-free prefix of what was reported
    // Sequence i + 1 must carry parameter i, which rules out lost, repeated and reordered events
    // up to the last one stored.
    ASSERT_EQ(events[i].sequence, static_cast<int64_t>(i + 1));
    ASSERT_EQ(events[i].param, std::to_string(i));
  }
  // And the store takes new events after the crash.
  {
    AnalyticsStore store(file);
    ASSERT_TRUE(store.ok());
    store.append("umeng", "after", "x");
  }
  auto after = StoredEvents(dir.path());
  ASSERT_EQ(after.size(), events.size() + 1);
  EXPECT_EQ(after.back().name, std::optional<std::string>("after"));
}

TEST(AnalyticsStore, ADamagedFileIsSetAsideAndAFreshStoreStarted) {
  TempDir dir;
  TestPlatform platform;
  const auto file = AnalyticsStore::FileIn(dir.path());
  {
    std::ofstream f(file, std::ios::binary);
    // Two pages of the letter x lack the header of an SQLite file, so opening them as a database
    // fails.
    f << std::string(8192, 'x');
  }
  {
    AnalyticsStore store(file);
    EXPECT_TRUE(store.ok());
    store.append("umeng", "fresh", "1");
  }
  EXPECT_TRUE(platform.log().contains("moved aside"));
  auto events = StoredEvents(dir.path());
  ASSERT_EQ(events.size(), 1u);
  size_t aside = 0;
  // The damaged file keeps its name with a suffix behind ".damaged-". Exactly one such file shows
  // that it was renamed and not deleted.
  for (auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().find("analytics.sqlite.damaged-") == 0)
      ++aside;
  EXPECT_EQ(aside, 1u);
}

TEST(EventsCommand, ListsEventsAsEscapedTextOrExactJsonLines) {
  TempDir dir;
  {
    AnalyticsStore store(AnalyticsStore::FileIn(dir.path()));
    for (auto& [name, param] : kAwkward)
      store.append("umeng", name, param);
  }
  std::ostringstream text, json, err;
  ASSERT_EQ(app::RunEventsCommand(dir.path(), false, text, err), 0) << err.str();
  ASSERT_EQ(app::RunEventsCommand(dir.path(), true, json, err), 0) << err.str();

  std::vector<std::string> textLines, jsonLines;
  std::istringstream textIn(text.str()), jsonIn(json.str());
  for (std::string line; std::getline(textIn, line);)
    textLines.push_back(line);
  for (std::string line; std::getline(jsonIn, line);)
    jsonLines.push_back(line);
  ASSERT_EQ(textLines.size(), kAwkward.size());  // one line per event, whatever the texts hold
  ASSERT_EQ(jsonLines.size(), kAwkward.size());

  // The line is compared from the vendor column on, because the time before it differs from run to
  // run. Real line breaks and tabs become \n, \r and \t and a backslash is doubled, so the
  // backslash and n already in the parameter print as \\n and stay distinct from a line break.
  EXPECT_EQ(textLines[3].substr(textLines[3].find("\tumeng\t")),
            "\tumeng\tline\\nbreak\\r\\n\treporter,unity|multi,line1\\nline2\\ttab\\\\n");
  // A missing name is printed as (none); in JSON the same event has null, as checked below.
  EXPECT_EQ(textLines[5].substr(textLines[5].find("\tumeng\t")), "\tumeng\t(none)\treporter,unity|name,none");
  EXPECT_EQ(textLines[0].substr(0, 2), "1\t");

  for (size_t i = 0; i < jsonLines.size(); ++i) {
    auto j = nlohmann::json::parse(jsonLines[i]);
    EXPECT_EQ(j["sequence"], i + 1);
    EXPECT_EQ(j["vendor"], "umeng");
    EXPECT_EQ(j["param"].get<std::string>(), kAwkward[i].second) << i;
    if (kAwkward[i].first) {
      EXPECT_EQ(j["name"].get<std::string>(), *kAwkward[i].first) << i;
    } else {
      EXPECT_TRUE(j["name"].is_null());
    }
    std::string time = j["time"];
    EXPECT_EQ(time.size(), 24u) << time;  // 2026-12-23T05:00:35.123Z
    EXPECT_EQ(time.back(), 'Z');
  }
  EXPECT_NE(jsonLines[4].find("中文事件"), std::string::npos);  // Chinese stays readable
}

// A folder without a store is a normal state: exit code 0, no output and a note on stderr. A file
// that is not a database gives exit code 1. In both cases stdout stays empty, so a script reading
// it gets no half-valid data.
TEST(EventsCommand, NoStoreMeansNoEventsAndABrokenStoreIsAnError) {
  TempDir dir;
  std::ostringstream out, err;
  EXPECT_EQ(app::RunEventsCommand(dir.path(), false, out, err), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("analytics.sqlite"), std::string::npos);

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the command opens it.
  std::ofstream(AnalyticsStore::FileIn(dir.path()), std::ios::binary) << std::string(4096, 'x');
  std::ostringstream out2, err2;
  EXPECT_EQ(app::RunEventsCommand(dir.path(), true, out2, err2), 1);
  EXPECT_EQ(out2.str(), "");
  EXPECT_NE(err2.str().find("analytics.sqlite"), std::string::npos);
}

TEST(DesktopHost, ReportsFromTheSdkReachTheStoreAndCloseLosesNothing) {
  TestPlatform platform;
  {
    auto host = std::make_shared<DesktopHost>(platform.dataDir());
    Kemb::KEMBHostBridge::setHost(host);
    Kemb::KEMBReport::reportLevel("3", "1", "5120", "0");
    Kemb::KEMBReport::reportEvent("iner_arrive");
    // Detached before the scope ends, so the SDK has no host to report to while this one is
    // closed. The events are read after the closing brace, without a flush in between, so closing
    // has to write them.
    Kemb::KEMBHostBridge::setHost(nullptr);
  }
  auto events = StoredEvents(platform.dataDir());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, std::optional<std::string>("um_plus_game_level"));
  // The four arguments of reportLevel become game_level, game_status, game_duration and
  // game_user_level in that order, after the reporter pair that a plain event has as well.
  EXPECT_EQ(events[0].param,
            "reporter,unity|game_level,3|game_status,1|game_duration,5120|game_user_level,0");
  EXPECT_EQ(events[1].param, "reporter,unity");
}

// Text is escaped byte by byte in UTF-8, so 意 becomes %E6%84%8F, a space %20 and a line break %0A.
// In the address "@" and "~" stay, but "?", "=" and "#" are escaped so that an address cannot add
// header fields or cut the link short. A missing subject or body leaves its field out.
TEST(DesktopHost, MailOpensAnEncodedMailtoAddress) {
  struct Case {
    std::string address;
    std::optional<std::string> subject, body;
    std::string url;
  };
  const Case cases[] = {
      {"support@mirrorshot.example", "Feedback", std::nullopt,
       "mailto:support@mirrorshot.example?subject=Feedback"},
      {"a@b.example", "意见 反馈", "line1\nline2&x=1",
       "mailto:a@b.example?subject=%E6%84%8F%E8%A7%81%20%E5%8F%8D%E9%A6%88"
       "&body=line1%0Aline2%26x%3D1"},
      {"a@b.example?cc=evil@x.example", std::nullopt, "b", "mailto:a@b.example%3Fcc%3Devil@x.example?body=b"},
      {"x@y.example", std::nullopt, std::nullopt, "mailto:x@y.example"},
      {"\"; rm -rf ~ #@z.example", "$(id)", "`id`",
       "mailto:%22%3B%20rm%20-rf%20~%20%23@z.example?subject=%24%28id%29"
       "&body=%60id%60"},
  };
  TestPlatform platform;
  DesktopHost host(platform.dataDir());
  for (const Case& c : cases) {
    // Checks the address builder alone and then the host call, which must hand the same text to
    // the platform.
    EXPECT_EQ(DesktopHost::MailtoUrl(c.address, c.subject, c.body), c.url);
    host.mailString(c.address, c.subject, c.body);
    EXPECT_EQ(platform.platform().app().openedUrls().back(), c.url);
  }
  size_t opened = platform.platform().app().openedUrls().size();
  host.mailString(std::nullopt, "s", "b");
  host.mailString("", "s", "b");
  EXPECT_EQ(platform.platform().app().openedUrls().size(), opened);  // no address: nothing opened
}

TEST(DesktopHost, ShareGoesToTheShareSheetAndQuitEndsTheMainLoop) {
  TestPlatform platform;
  DesktopHost host(platform.dataDir());
  host.shareString("Mirrorshot", "Try it");
  // Missing texts still open the share sheet: the count rises to 2 and the subject arrives as an
  // empty string.
  host.shareString(std::nullopt, std::nullopt);
  auto& sheet = platform.platform().share();
  EXPECT_EQ(sheet.shareCount(), 2);
  EXPECT_EQ(sheet.lastSubject(), "");
  EXPECT_TRUE(platform.log().contains("DesktopHost shareString subject Mirrorshot body Try it"));

  EXPECT_FALSE(platform.platform().app().quitRequested());
  host.Quit("Adcontrol");
  EXPECT_TRUE(platform.platform().app().quitRequested());
  host.setAppRunCount(3);
  host.setGBConfig("{}");
  EXPECT_TRUE(platform.log().contains("DesktopHost setAppRunCount 3"));
}
