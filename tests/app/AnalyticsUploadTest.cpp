// Events that travel to the studio: the game's uploader against the real collector (ClickHouse
// behind nginx, started on loopback for the suite): every recorded event arrives once, through a
// collector outage and through killed processes; a refused batch is set aside and the next ones
// arrive; sharing off sends nothing and empties the queue; forget starts a new install id.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/host/AnalyticsStore.h"
#include "app/host/AnalyticsUploader.h"
#include "app/host/DesktopHost.h"
#include "app/host/InstallId.h"
#include "engine/PreferenceStore.h"
#include "tests/app/LocalCollector.h"
#include "tests/app/MirrorshotExe.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using app::AnalyticsEvent;
using app::AnalyticsStore;
using testsupport::LocalCollector;
using testsupport::RunProgram;
using testsupport::TempDir;

// One collector for the suite: starting ClickHouse takes about a second.
class AnalyticsUpload : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The tests share this collector and its table, so
  // each works under install ids of its own and counts only their rows.
  static void SetUpTestSuite() { collector_ = new LocalCollector(); }
  static void TearDownTestSuite() {
    delete collector_;
    collector_ = nullptr;
  }
  // A collector that failed to start shows up here: a fatal failure in SetUp makes GoogleTest skip
  // the test body, so each test reports the start error instead of failing in some odd way later.
  void SetUp() override { ASSERT_TRUE(collector_->ok()) << collector_->error(); }

  LocalCollector& collector() { return *collector_; }

  // The arguments of a headless autoplay of `levels` boards on `data` that shares with the
  // collector (unless `consent` says otherwise), with a short upload interval and back-off.
  std::vector<std::string> playArgs(const fs::path& data, long levels, const std::string& consent = "on") {
    // Every setting is one "key=value" string after its own "--setting".
    // SharingOffSendsNothingAndEmptiesTheQueue finds the element that begins with "analytics_url="
    // and replaces it whole, so keep that form.
    return {"play",
            "--headless",
            "--autoplay",
            "--levels",
            std::to_string(levels),
            "--data-dir",
            data.string(),
            "--assets",
            testsupport::SourceAssetsDir().string(),
            "--setting",
            "analytics_url=" + collector().url(),
            "--setting",
            "analytics_consent_default=" + consent,
            "--setting",
            "analytics_upload_interval_ms=100",
            "--setting",
            "analytics_retry_min_ms=100"};
  }
  // The program has ended when this returns, so a test can then open the files in `data` itself.
  testsupport::ProgramResult play(const fs::path& data, long levels, const std::string& consent = "on") {
    return RunProgram(kExe, playArgs(data, levels, consent));
  }

  // Gives an empty string when no id is stored, which the callers' IsInstallId check turns into a
  // failure. It opens the preferences in the test process, so use it only when no game is running
  // on `data`.
  static std::string InstallIdOf(const fs::path& data) {
    engine::PreferenceStore prefs(data / "prefs.sqlite");
    return prefs.getString(app::kInstallIdKey).value_or("");
  }
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
  // After a failed read the caller goes on with whatever was read.
  static std::vector<AnalyticsEvent> LocalEvents(const fs::path& data) {
    std::vector<AnalyticsEvent> events;
    std::string error;
    EXPECT_TRUE(AnalyticsStore::ReadAll(AnalyticsStore::FileIn(data), &events, &error)) << error;
    return events;
  }
  // Reads the counts from the file, so it shows what outlived the process, unlike
  // AnalyticsUploader::counts(), which asks a live uploader.
  static app::UploadCounts Counts(const fs::path& data) {
    app::UploadCounts c;
    std::string error;
    EXPECT_TRUE(AnalyticsStore::ReadUploadCounts(AnalyticsStore::FileIn(data), &c, &error)) << error;
    return c;
  }
  // The sequences the table holds for `id`, in order, and the parameter strings beside them.
  std::string RemoteRows(const std::string& id) {
    // FINAL folds rows with the same key into one at query time, so a batch that was sent twice
    // reads as once. TSVRaw leaves the parameter string unescaped, which lets the text be compared
    // byte for byte with LocalRows. A failed query yields a text that matches no rows and carries
    // the error.
    return collector()
        .query("SELECT seq, param FROM mirrorshot.events FINAL WHERE install_id = '" + id +
               "' ORDER BY seq FORMAT TSVRaw")
        .value_or("(query failed: " + collector().error() + ")");
  }
  // Builds the same layout as the TSVRaw answer: sequence 3 with "reporter,unity|i,2" becomes "3",
  // a tab, the string and a newline. The events must come in sequence order, since RemoteRows
  // sorts by seq.
  static std::string LocalRows(const std::vector<AnalyticsEvent>& events) {
    std::string out;
    for (const AnalyticsEvent& e : events)
      out += std::to_string(e.sequence) + "\t" + e.param + "\n";
    return out;
  }

  static LocalCollector* collector_;
};

LocalCollector* AnalyticsUpload::collector_ = nullptr;

TEST_F(AnalyticsUpload, AnAutoplayReachesTheTableWithEveryEventOnceAndExactly) {
  TempDir data;
  const auto run = play(data.path(), 4);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string id = InstallIdOf(data.path());
  ASSERT_TRUE(app::IsInstallId(id)) << id;
  const auto local = LocalEvents(data.path());
  // A floor on the number of events, so that the comparisons below cannot pass on an almost empty
  // recording.
  ASSERT_GT(local.size(), 20u);
  const auto n = static_cast<int64_t>(local.size());
  // The wait ends at n or more, not at exactly n: a surplus row then ends it at once and fails the
  // equality, instead of running into the timeout.
  EXPECT_EQ(collector().waitForCount(id, [&](int64_t c) { return c >= n; }), n);
  EXPECT_EQ(RemoteRows(id), LocalRows(local)) << "the table holds the exact parameter strings, in sequence";
  const auto counts = Counts(data.path());
  EXPECT_EQ(counts.queued, 0);
  EXPECT_EQ(counts.sent, n);
  EXPECT_EQ(counts.lastOutcome, "200");
}

TEST_F(AnalyticsUpload, EventsRecordedWhileTheCollectorIsDownArriveOnceItIsBack) {
  TempDir data;
  ASSERT_TRUE(collector().stop()) << collector().error();
  const auto offline = play(data.path(), 2);
  // Start the collector again before looking at the run's exit code. A failed ASSERT leaves the
  // test at once, and the shared collector would stay down for the tests after it.
  ASSERT_TRUE(collector().start()) << collector().error();
  ASSERT_EQ(offline.exitCode, 0) << offline.err;
  const std::string id = InstallIdOf(data.path());
  const auto waiting = Counts(data.path());
  EXPECT_GT(waiting.queued, 0) << "the events wait in the queue while nothing takes them";
  EXPECT_EQ(waiting.sent, 0);
  EXPECT_NE(waiting.lastOutcome.find("retrying"), std::string::npos) << waiting.lastOutcome;

  // The second run uses the same data directory, so the local file then holds the events of both
  // runs and n counts them all, including those that waited.
  const auto online = play(data.path(), 2);
  ASSERT_EQ(online.exitCode, 0) << online.err;
  const auto local = LocalEvents(data.path());
  const auto n = static_cast<int64_t>(local.size());
  EXPECT_EQ(collector().waitForCount(id, [&](int64_t c) { return c >= n; }), n);
  // Passing false counts the raw rows without FINAL. A batch inserted twice would be hidden in the
  // count above but would show here.
  EXPECT_EQ(collector().count(id, false), n) << "each event was inserted once";
  EXPECT_EQ(RemoteRows(id), LocalRows(local));
  EXPECT_EQ(Counts(data.path()).queued, 0);
}

TEST_F(AnalyticsUpload, KilledDuringUploadsNothingIsLostAndNoKeyTwiceAfterFinal) {
  TempDir data;
  // The seed differs on every run and is printed in the trace below, so the delays of a failed run
  // can be produced again.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> extraMs(0, 150);
  constexpr int kKills = 20;
  std::string id;
  int64_t arrived = 0;
  // Far more levels than a run can play before it is killed, so no child ends by itself.
  const auto args = playArgs(data.path(), 1'000'000);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill + 1));
    const pid_t child = fork();
    if (child == 0) {
      // The child builds its argument list from its own copy of `args`. execv needs the program
      // name first and a null pointer last.
      std::vector<const char*> argv{kExe.c_str()};
      for (const auto& a : args)
        argv.push_back(a.c_str());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execv(kExe.c_str(), const_cast<char* const*>(argv.data()));
      // Reached only if execv fails. _exit leaves without running the exit handlers or flushing
      // the buffers that the child inherited from the test process.
      _exit(127);
    }
    ASSERT_GT(child, 0);
    // Kill it once this run's uploads are under way: the table grew, then a little later.
    if (id.empty()) {
      // Needed in the first round only: the data directory stays the same, so the later runs keep
      // the id found here.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (id.empty() && std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        if (fs::exists(data.path() / "prefs.sqlite", ec)) {
          // Read without taking the file over: the child writes it.
          const auto r = RunProgram(kExe, {"analytics", "status", "--data-dir", data.path().string()});
          const auto at = r.out.find("install id: ");
          // "install id: " is 12 characters long, so the value starts at `at` + 12, and an id
          // takes 36 characters. A value that begins with "(non" means that no id is stored yet,
          // so the loop asks again.
          if (at != std::string::npos && r.out.compare(at + 12, 4, "(non") != 0)
            id = r.out.substr(at + 12, 36);
        }
        if (id.empty())
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ASSERT_TRUE(app::IsInstallId(id)) << id;
    }
    // The count must rise above the one seen in the round before. With 40 rows after the last
    // round, the wait ends at 41 or more, or after 20 seconds.
    const int64_t before = arrived;
    arrived = collector().waitForCount(
        id, [&](int64_t c) { return c > before; }, std::chrono::seconds(20));
    ASSERT_GT(arrived, before) << "uploads of run " << kill + 1 << " never reached the table";
    std::this_thread::sleep_for(std::chrono::milliseconds(extraMs(random)));  // a random moment to kill at
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that the next run never shares the data directory
    // with it.
    waitpid(child, &status, 0);
  }
  // A last run that ends normally flushes what the killed ones left queued.
  const auto last = play(data.path(), 1);
  ASSERT_EQ(last.exitCode, 0) << last.err;
  const auto local = LocalEvents(data.path());
  const auto n = static_cast<int64_t>(local.size());
  EXPECT_EQ(collector().waitForCount(id, [&](int64_t c) { return c >= n; }), n);
  EXPECT_EQ(RemoteRows(id), LocalRows(local)) << "every local event once, none else";
  EXPECT_GE(collector().count(id, false), n) << "batches sent again after a kill are extra rows before FINAL";
  EXPECT_EQ(Counts(data.path()).queued, 0);
}

TEST_F(AnalyticsUpload, SharingOffSendsNothingAndEmptiesTheQueue) {
  // The build says off: nothing is queued, nothing arrives, recording goes on.
  TempDir off;
  const auto run = play(off.path(), 2, "off");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GT(LocalEvents(off.path()).size(), 10u) << "local recording does not depend on sharing";
  EXPECT_EQ(Counts(off.path()).queued, 0);
  // No wait is needed before this count: the run has ended and nothing was queued.
  EXPECT_EQ(collector().count(InstallIdOf(off.path())), 0);

  // Not asked yet: events wait for the answer; the answer no takes them off the queue.
  testsupport::TestPlatform platform;
  // No consent is set here, which is the "not asked yet" state: events are queued but not sent.
  app::AnalyticsSharing sharing;
  sharing.uploader.installId = app::NewInstallId();
  sharing.url = collector().url();
  {
    // The host lives in its own scope so that its shutdown is over before Counts reads the file.
    app::DesktopHost host(platform.dataDir(), sharing);
    for (int i = 0; i < 50; ++i)
      host.reportEvent("unity", "waiting", "reporter,unity|i," + std::to_string(i));
    host.flush();
    EXPECT_EQ(host.store().queuedEvents(), 50);
    host.setConsent(false);
    host.flush();
    EXPECT_EQ(host.store().queuedEvents(), 0);
    host.reportEvent("unity", "after", "reporter,unity");
    host.flush();
    EXPECT_EQ(host.store().queuedEvents(), 0) << "events after the answer are not queued";
  }  // the exit flush has nothing to send
  const auto counts = Counts(platform.dataDir());
  EXPECT_EQ(counts.queued, 0);
  // Only the 50 events that were waiting count as dropped. The one reported after the answer never
  // entered the queue, so it is not counted here either.
  EXPECT_EQ(counts.dropped, 50);
  EXPECT_EQ(counts.sent, 0);
  EXPECT_EQ(collector().count(sharing.uploader.installId), 0);

  // Turned off with the command while the game is not running: what waited is dropped at once.
  TempDir waiting;
  auto args = playArgs(waiting.path(), 1);
  // rfind with position 0 matches only at the start of the string, so this is a prefix test.
  for (auto& a : args)
    if (a.rfind("analytics_url=", 0) == 0)
      a = "analytics_url=http://127.0.0.1:1/events";  // nothing listens there: the events stay queued
  ASSERT_EQ(RunProgram(kExe, args).exitCode, 0);
  const int64_t queued = Counts(waiting.path()).queued;
  ASSERT_GT(queued, 0);
  const auto turnOff =
      RunProgram(kExe, {"analytics", "consent", "off", "--data-dir", waiting.path().string()});
  ASSERT_EQ(turnOff.exitCode, 0) << turnOff.err;
  const auto after = Counts(waiting.path());
  EXPECT_EQ(after.queued, 0);
  // Equal to the number that waited, so none of them went missing without being counted.
  EXPECT_EQ(after.dropped, queued);
}

TEST_F(AnalyticsUpload, ARefusedBatchIsSetAsideOnceAndTheNextBatchesArrive) {
  TempDir data;
  const std::string id = app::NewInstallId();
  AnalyticsStore store(AnalyticsStore::FileIn(data.path()));
  app::UploaderConfig cfg;
  cfg.installId = id;
  // Five events to a batch makes three batches: the five "before" events, the huge one alone, and
  // the five "after" events.
  cfg.maxEvents = 5;
  cfg.interval = std::chrono::milliseconds(50);
  cfg.minBackoff = std::chrono::milliseconds(50);
  // The uploader gets its address and leave to send only after everything is stored, so the batch
  // boundaries do not depend on timing.
  app::AnalyticsUploader uploader(store, cfg);
  store.setQueueing(true);
  for (int i = 0; i < 5; ++i)
    store.append("unity", "before", "reporter,unity|i," + std::to_string(i));
  // One event bigger than the collector takes (it answers 413): a batch of its own.
  std::string huge;
  // Random letters, because a repeated letter would gzip to almost nothing and be accepted. One of
  // 26 letters carries about 4.7 bits, so 1,500,000 of them stay near 880,000 bytes even when
  // compressed. The fixed seed gives the same text on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 1'500'000; ++i)
    huge += static_cast<char>('a' + random() % 26);
  store.append("unity", "huge", "reporter,unity|blob," + huge);
  for (int i = 0; i < 5; ++i)
    store.append("unity", "after", "reporter,unity|i," + std::to_string(i));
  store.flush();
  uploader.setUrl(collector().url());
  uploader.setSending(true);
  ASSERT_TRUE(uploader.waitIdle(std::chrono::seconds(30)));
  // Eleven events went in: ten are sent and the huge one is set aside. The refusal must neither
  // stop the queue nor take a neighbouring event with it.
  const auto c = uploader.counts();
  EXPECT_EQ(c.sent, 10);
  EXPECT_EQ(c.setAside, 1);
  EXPECT_EQ(collector().waitForCount(id, [](int64_t n) { return n >= 10; }), 10);
  // The answer is compared as text with its newline. A query that fails returns no value and so
  // cannot pass as "0".
  EXPECT_EQ(collector().query("SELECT countIf(name = 'huge') FROM mirrorshot.events WHERE install_id = '" +
                              id + "'"),
            "0\n");
  app::UploadCounts stored;
  std::string error;
  // The same totals must be in the file, not only in the uploader's memory, since a later process
  // knows only what is stored.
  ASSERT_TRUE(AnalyticsStore::ReadUploadCounts(store.file(), &stored, &error)) << error;
  EXPECT_EQ(stored.setAside, 1);
  EXPECT_EQ(stored.sent, 10);
  EXPECT_EQ(stored.queued, 0);
}

TEST_F(AnalyticsUpload, AFreshFileAfterADamagedOneNeverReusesAKeyTheCollectorTook) {
  TempDir data;
  const fs::path file = AnalyticsStore::FileIn(data.path());
  app::UploaderConfig cfg;
  cfg.installId = app::NewInstallId();
  cfg.interval = std::chrono::milliseconds(20);
  // Each call opens the store and a new uploader and closes both on return, like a separate run of
  // the game, while `cfg` keeps the install id. The ASSERT inside leaves only the lambda, so the
  // test itself goes on after it fails.
  auto sendAll = [&](const char* name, int n) {
    AnalyticsStore store(file);
    app::AnalyticsUploader uploader(store, cfg);
    store.setQueueing(true);
    for (int i = 0; i < n; ++i)
      store.append("unity", std::string(name), "reporter,unity|i," + std::to_string(i));
    store.flush();
    uploader.setUrl(collector().url());
    uploader.setSending(true);
    ASSERT_TRUE(uploader.waitIdle(std::chrono::seconds(30)));
  };
  sendAll("before", 10);
  ASSERT_EQ(collector().waitForCount(cfg.installId, [](int64_t c) { return c >= 10; }), 10);
  // The temporary stream closes at the end of the statement, so the damage is on disk before the
  // store is opened again.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');  // not a database now
  // The log beside the database goes too, so that none of the old content can come back from it.
  // Removing a file that is not there is no error.
  fs::remove(fs::path(file.string() + "-wal"));
  sendAll("after", 5);
  const auto local = LocalEvents(data.path());
  ASSERT_EQ(local.size(), 5u);
  // Rows are keyed by install id and sequence, and the id has not changed. Numbering from 1 again
  // would give the new events keys 1 to 5, which the table already holds, and the count below
  // would stay at 10 instead of reaching 15.
  EXPECT_EQ(local.front().sequence, 11) << "numbered after the last sequence sent";
  EXPECT_EQ(collector().waitForCount(cfg.installId, [](int64_t c) { return c >= 15; }), 15)
      << "the events sent before the damage keep their rows";
}

TEST_F(AnalyticsUpload, OverHttpsTheCollectorsCertificateIsVerified) {
  struct Case {
    const char* what;
    bool trusted;
  };
  for (const Case c :
       {Case{"a certificate nothing vouches for", false}, Case{"the trusted certificate", true}}) {
    SCOPED_TRACE(c.what);
    TempDir data;
    AnalyticsStore store(AnalyticsStore::FileIn(data.path()));
    app::UploaderConfig cfg;
    cfg.installId = app::NewInstallId();
    cfg.interval = std::chrono::milliseconds(20);
    cfg.minBackoff = std::chrono::milliseconds(20);
    // Without this bundle the uploader has only its default trust, which does not cover the
    // collector's test certificate.
    if (c.trusted)
      cfg.caBundle = collector().certificate();
    app::AnalyticsUploader uploader(store, cfg);
    store.setQueueing(true);
    for (int i = 0; i < 20; ++i)
      store.append("unity", std::string("tls"), "reporter,unity|i," + std::to_string(i));
    store.flush();
    uploader.setUrl(collector().tlsUrl());
    uploader.setSending(true);
    if (c.trusted) {
      ASSERT_TRUE(uploader.waitIdle(std::chrono::seconds(30)));
      EXPECT_EQ(collector().waitForCount(cfg.installId, [](int64_t n) { return n >= 20; }), 20);
    } else {
      // Wait for the first refused handshake itself, bounded in time.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // waitIdle is no use in this case, since the events are never delivered and the queue does
      // not empty. The failure count is polled instead.
      while (uploader.counts().failures == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_GT(uploader.counts().failures, 0);
      EXPECT_EQ(uploader.counts().sent, 0);
      // The outcome names the transport and not an HTTP status, because the connection fails
      // before any request is answered.
      EXPECT_NE(uploader.counts().lastOutcome.find("transport"), std::string::npos)
          << uploader.counts().lastOutcome;
      EXPECT_EQ(store.queuedEvents(), 20) << "the events wait for a collector that proves who it is";
    }
  }
}

// A collector that takes the request and never answers holds the exit for the flush deadline
// and about a second more at most, not for the request's own 30 s timeout.
TEST(AnalyticsUploaderExit, ARequestUnderWayIsCutOffAtTheExitDeadline) {
  testsupport::LoopbackListener silent;
  ASSERT_GE(silent.fd(), 0);
  const int listener = silent.fd();
  TempDir data;
  AnalyticsStore store(AnalyticsStore::FileIn(data.path()));
  app::UploaderConfig cfg;
  cfg.installId = app::NewInstallId();
  cfg.interval = std::chrono::milliseconds(1);
  int held = -1;
  {
    // The inner scope ends the uploader before the queue is checked, so nothing is sending any
    // more when the count is read.
    app::AnalyticsUploader uploader(store, cfg);
    store.setQueueing(true);
    store.append("unity", std::string("waits"), "reporter,unity");
    store.flush();
    uploader.setUrl(silent.url() + "/events");
    uploader.setSending(true);
    pollfd p{listener, POLLIN, 0};
    // A listening socket becomes readable when a connection is waiting, so the accept below
    // returns at once. The 30 seconds only bound a failure.
    ASSERT_EQ(poll(&p, 1, 30'000), 1) << "the uploader never connected";
    // The socket is kept open until the end of the test. Closing it here would end the request
    // with an error, and there would be nothing left for finish to cut off.
    held = accept(listener, nullptr, nullptr);  // taken, never answered
    const auto start = std::chrono::steady_clock::now();
    uploader.finish(std::chrono::milliseconds(500));
    // The deadline is 500 ms and about a second may follow. Ten seconds leaves room for a slow
    // machine and is still well below the request's own timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(uploader.counts().sent, 0);
  }
  EXPECT_EQ(store.queuedEvents(), 1) << "the event stays queued for the next run";
  close(held);
}

TEST_F(AnalyticsUpload, ForgetDeletesTheEventsAndStartsANewInstallId) {
  TempDir data;
  ASSERT_EQ(play(data.path(), 1).exitCode, 0);
  const std::string old = InstallIdOf(data.path());
  ASSERT_TRUE(app::IsInstallId(old));
  const auto forget = RunProgram(kExe, {"analytics", "forget", "--data-dir", data.path().string()});
  ASSERT_EQ(forget.exitCode, 0) << forget.err;
  EXPECT_NE(forget.out.find("old install id: " + old), std::string::npos) << forget.out;
  const std::string fresh = InstallIdOf(data.path());
  EXPECT_TRUE(app::IsInstallId(fresh));
  EXPECT_NE(fresh, old);
  EXPECT_NE(forget.out.find("new install id: " + fresh), std::string::npos) << forget.out;
  // Checked before the next run, which creates the file anew. The status command below must also
  // cope with its absence and report an empty queue.
  EXPECT_FALSE(fs::exists(AnalyticsStore::FileIn(data.path())));
  const auto status = RunProgram(kExe, {"analytics", "status", "--data-dir", data.path().string()});
  EXPECT_NE(status.out.find("install id: " + fresh), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("queued: 0"), std::string::npos) << status.out;

  // The next run's events carry the new id from sequence 1.
  ASSERT_EQ(play(data.path(), 1).exitCode, 0);
  const auto local = LocalEvents(data.path());
  ASSERT_FALSE(local.empty());
  // Starting again at 1 is right here because the id in the key is new. After a damaged file the
  // id stays the same, and the numbering has to go on instead.
  EXPECT_EQ(local.front().sequence, 1);
  const auto n = static_cast<int64_t>(local.size());
  EXPECT_EQ(collector().waitForCount(fresh, [&](int64_t c) { return c >= n; }), n);
}

TEST(InstallId, IsARandomVersion4Uuid) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = app::NewInstallId();
    EXPECT_TRUE(app::IsInstallId(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
  // The near misses each break one rule: the third group starts with 1 instead of the version
  // digit 4, the letters are upper case, or the fourth group starts with c, where only 8, 9, a or
  // b is allowed.
  for (const char* bad : {"", "not-a-uuid", "d37af599-fd1d-14c5-b480-291f0680b1eb",
                          "D37AF599-FD1D-44C5-B480-291F0680B1EB", "d37af599-fd1d-44c5-c480-291f0680b1eb"})
    EXPECT_FALSE(app::IsInstallId(bad)) << bad;
}

TEST(AnalyticsUploaderGzip, RoundTripsThroughZlib) {
  std::string text;
  for (int i = 0; i < 10000; ++i)
    text += "{\"seq\":" + std::to_string(i) + "}\n";
  const std::string gz = app::AnalyticsUploader::Gzip(text);
  ASSERT_FALSE(gz.empty());
  // The lines differ only in their number, so real compression must get below a quarter. Data
  // merely wrapped in a gzip header would not.
  EXPECT_LT(gz.size(), text.size() / 4);
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib accept only the gzip format, so a plain
  // zlib stream would fail.
  ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  // The 16 spare bytes leave room for output that is slightly too long, which the final comparison
  // then reports.
  std::string back(text.size() + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  z.next_out = reinterpret_cast<Bytef*>(back.data());
  z.avail_out = static_cast<uInt>(back.size());
  // Z_STREAM_END in a single call means the stream was complete and its trailing checksum matched.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  // avail_out is the space left over, so this cuts the buffer down to the bytes actually written.
  back.resize(back.size() - z.avail_out);
  inflateEnd(&z);
  EXPECT_EQ(back, text);
}

}  // namespace
