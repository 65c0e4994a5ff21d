// A headless autoplay killed with SIGKILL at many random moments, on one data folder: after every
// kill both stores open cleanly (nothing set aside, integrity intact), the stored level never goes
// backwards, and the recorded events are a gap-free prefix that only grows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/host/AnalyticsStore.h"
#include "engine/PreferenceStore.h"
#include "tests/app/MirrorshotExe.h"
#include "tests/support/Printers.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using app::AnalyticsEvent;
using app::AnalyticsStore;

// Starts `mirrorshot play --headless --autoplay` on `dataDir` with its output thrown away.
pid_t StartAutoplay(const fs::path& dataDir, const fs::path& assets) {
  pid_t pid = fork();
  if (pid != 0)
    return pid;
  int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  const std::string data = dataDir.string();
  const std::string assetsDir = assets.string();
  const std::string exe = kExe.string();
  std::vector<const char*> argv = {exe.c_str(), "play",       "--headless", "--autoplay", "--levels",
                                   "1000000",   "--data-dir", data.c_str(), "--assets",   assetsDir.c_str(),
                                   nullptr};
  execv(exe.c_str(), const_cast<char* const*>(argv.data()));
  _exit(127);
}

std::string ReadOnlyIntegrityCheck(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string result = "(no answer)";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

TEST(KilledPlay, StoresOpenCleanlyLevelNeverGoesBackAndEventsStayAGapFreePrefix) {
  testsupport::TempDir dir;
  const fs::path assets = testsupport::SourceAssetsDir();
  const fs::path prefsFile = dir.path() / "prefs.sqlite";
  const fs::path eventsFile = AnalyticsStore::FileIn(dir.path());
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Kill moments from start-up (before any store is open) to a few boards in; every fifth run
  // lives long enough to win boards even on a slow machine.
  std::uniform_int_distribution<int> delayMs(1, 160);
  constexpr int kKills = 30;

  int32_t lastLevel = -1;
  std::vector<AnalyticsEvent> lastEvents;
  int killedWhileRunning = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill + 1));
    pid_t child = StartAutoplay(dir.path(), assets);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random) + (kill % 5 == 4 ? 400 : 0)));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    killedWhileRunning += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

    if (fs::exists(prefsFile)) {
      engine::PreferenceStore prefs(prefsFile);
      ASSERT_EQ(prefs.mode(), engine::PreferenceStore::Mode::ReadWrite);
      ASSERT_TRUE(prefs.setAside().empty());
      const int32_t level = prefs.getInt("Level").value_or(0);
      ASSERT_GE(level, lastLevel) << "the stored level went backwards";
      lastLevel = level;
    }
    if (fs::exists(eventsFile)) {
      std::vector<AnalyticsEvent> events;
      std::string error;
      ASSERT_TRUE(AnalyticsStore::ReadAll(eventsFile, &events, &error)) << error;
      for (size_t i = 0; i < events.size(); ++i)
        ASSERT_EQ(events[i].sequence, static_cast<int64_t>(i + 1)) << "a gap in the events";
      ASSERT_GE(events.size(), lastEvents.size()) << "events vanished";
      for (size_t i = 0; i < lastEvents.size(); ++i)
        ASSERT_TRUE(events[i].name == lastEvents[i].name && events[i].param == lastEvents[i].param &&
                    events[i].timeMs == lastEvents[i].timeMs)
            << "event " << i + 1 << " changed";
      lastEvents = std::move(events);
      AnalyticsStore reopened(eventsFile);  // checks the file at open, as the next launch does
      ASSERT_TRUE(reopened.ok());
    }
  }
  EXPECT_EQ(ReadOnlyIntegrityCheck(prefsFile), "ok");
  EXPECT_EQ(ReadOnlyIntegrityCheck(eventsFile), "ok");
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".damaged"), std::string::npos) << e.path();
  // The kills landed on running games that got somewhere.
  EXPECT_EQ(killedWhileRunning, kKills);
  EXPECT_GT(lastLevel, 0) << "no board was won between the kills";
  EXPECT_FALSE(lastEvents.empty());
  std::cout << "[ kills    ] " << kKills << " kills (seed " << seed << "): level " << lastLevel << ", "
            << lastEvents.size() << " events, nothing lost\n";
}

}  // namespace
