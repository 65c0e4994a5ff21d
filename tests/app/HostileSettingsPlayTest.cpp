// A settings file with a duration that would overflow the simulated networks' waits ("1e11",
// "inf"): play refuses the value with an error line naming key and value, keeps its default, and
// the window stays responsive: SIGTERM ends the process.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestPlatform.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

// Copies the shipped assets into `dir` with `key` set to `value` in settings.json.
fs::path AssetsWith(const fs::path& dir, const std::string& key, const std::string& value) {
  const fs::path assets = dir / "assets";
  fs::copy(testsupport::SourceAssetsDir(), assets, fs::copy_options::recursive);
  nlohmann::json settings;
  std::ifstream(assets / "settings.json") >> settings;
  settings[key] = value;
  std::ofstream(assets / "settings.json", std::ios::trunc) << settings.dump(2);
  return assets;
}

// Waits (bounded) for the child to end, reading away what it still writes to `fd` so it never
// blocks on a full pipe; answers its wait status, or -1 when it did not end.
int WaitBounded(pid_t pid, int fd, std::chrono::seconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  int status = 0;
  char buf[4096];
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return status;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 20) > 0 && read(fd, buf, sizeof buf) <= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

TEST(HostileSettingsPlay, AnOverflowingLatencyIsRefusedAndTheWindowStillAnswersSigterm) {
  testsupport::VirtualDisplay display;
  if (!display.ok())
    GTEST_SKIP() << "Xvfb is not available";
  for (const char* value : {"1e11", "inf"}) {
    SCOPED_TRACE(value);
    testsupport::TempDir dir;
    ASSERT_NO_THROW(AssetsWith(dir.path(), "ad_latency_seconds", value));
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const std::string exe = MS_MIRRORSHOT_EXE, assets = (dir.path() / "assets").string(),
                      data = (dir.path() / "data").string();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(err[1], STDERR_FILENO);
      close(err[0]);
      execl(exe.c_str(), exe.c_str(), "play", "-v", "--assets", assets.c_str(), "--data-dir", data.c_str(),
            nullptr);
      _exit(127);
    }
    close(err[1]);
    // The refusal is logged at start-up; the signal goes once the window is up and ads are
    // being loaded (the simulated networks' worker has answers to wait for).
    const std::string expected = std::string("setting ad_latency_seconds: \"") + value + "\" is not a number";
    const std::string loading = "source Admob load called";
    std::string output;
    char buf[4096];
    pollfd pfd{err[0], POLLIN, 0};
    while (output.find(loading) == std::string::npos && poll(&pfd, 1, 30000) > 0) {
      const ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0)
        break;
      output.append(buf, static_cast<size_t>(n));
    }
    EXPECT_NE(output.find(expected), std::string::npos) << output.substr(0, 2000);
    EXPECT_NE(output.find(loading), std::string::npos) << output.substr(0, 2000);
    kill(pid, SIGTERM);
    const int status = WaitBounded(pid, err[0], std::chrono::seconds(30));
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(err[0]);
    EXPECT_NE(status, -1) << "the process did not answer SIGTERM";
  }
}

// A short windowed run of the program ends by itself with success: under the sanitizer build it
// also ends with no leak reported (the font library's start-up is the one thing left out).
TEST(HostileSettingsPlay, AShortWindowedRunExitsCleanly) {
  testsupport::VirtualDisplay display;
  if (!display.ok())
    GTEST_SKIP() << "Xvfb is not available";
  testsupport::TempDir dir;
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const std::string exe = MS_MIRRORSHOT_EXE, assets = testsupport::SourceAssetsDir().string(),
                    data = (dir.path() / "data").string();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    execl(exe.c_str(), exe.c_str(), "play", "--frames", "30", "--assets", assets.c_str(), "--data-dir",
          data.c_str(), nullptr);
    _exit(127);
  }
  close(err[1]);
  const int status = WaitBounded(pid, err[0], std::chrono::seconds(120));
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(err[0]);
  ASSERT_NE(status, -1) << "the run did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

}  // namespace
