// One player per data folder, tried with real processes: a second `play` on a folder in use says
// so and exits 1; once the first is killed (SIGKILL: no clean-up ran) the folder is free again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "app/play/InstanceLock.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::string text;
  std::getline(in, text);
  return text;
}

TEST(InstanceLock, ASecondPlayOnAFolderInUseExitsOneAndAKilledHolderLeavesNoStaleLock) {
  testsupport::TempDir dir;
  const fs::path data = dir.path() / "data";
  const std::string exe = MS_MIRRORSHOT_EXE, dataArg = data.string(),
                    assets = testsupport::SourceAssetsDir().string();
  pid_t first = fork();
  if (first == 0) {
    const std::string null = "/dev/null";
    freopen(null.c_str(), "w", stdout);
    freopen(null.c_str(), "w", stderr);
    execl(exe.c_str(), exe.c_str(), "play", "--headless", "--autoplay", "--levels", "1000000", "--data-dir",
          dataArg.c_str(), "--assets", assets.c_str(), nullptr);
    _exit(127);
  }
  // The holder writes its process id into the lock file once it holds the lock.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ReadFile(data / app::InstanceLock::kFileName) != std::to_string(first) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ReadFile(data / app::InstanceLock::kFileName), std::to_string(first));

  const std::vector<std::string> second = {"play",       "--headless", "--autoplay", "--levels", "1",
                                           "--data-dir", dataArg,      "--assets",   assets};
  auto refused = testsupport::RunProgram(exe, second);
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_NE(refused.err.find("the data folder " + dataArg + " is in use by another mirrorshot (process " +
                             std::to_string(first) + ")"),
            std::string::npos)
      << refused.err;

  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  auto after = testsupport::RunProgram(exe, second);
  EXPECT_EQ(after.exitCode, 0) << after.err;
}

TEST(InstanceLock, TheLockIsHeldForTheLifeOfTheObjectOnly) {
  testsupport::TempDir dir;
  std::string why;
  bool busy = false;
  {
    auto held = app::InstanceLock::Acquire(dir.path(), &why, &busy);
    ASSERT_NE(held, nullptr) << why;
    // flock locks belong to the open file: a second open in the same process is refused too.
    EXPECT_EQ(app::InstanceLock::Acquire(dir.path(), &why, &busy), nullptr);
    EXPECT_TRUE(busy);
  }
  EXPECT_NE(app::InstanceLock::Acquire(dir.path(), &why, &busy), nullptr) << why;
  EXPECT_EQ(app::InstanceLock::Acquire(dir.path() / "missing", &why, &busy), nullptr);
  EXPECT_FALSE(busy);
  EXPECT_NE(why.find("cannot open the lock file"), std::string::npos) << why;
}

}  // namespace
