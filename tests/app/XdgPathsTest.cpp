// Where the program keeps its files with no --data-dir, run as a user would: progress and events
// under $XDG_DATA_HOME/mirrorshot, logs and window state under $XDG_STATE_HOME/mirrorshot, relative
// XDG folders ignored (the XDG rules), and what an earlier version left in the data folder moved
// to the state folder once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

testsupport::ProgramResult Play(const fs::path& home,
                                const std::map<std::string, std::optional<std::string>>& env) {
  std::map<std::string, std::optional<std::string>> all = {{"HOME", home.string()},
                                                           {"XDG_DATA_HOME", std::nullopt},
                                                           {"XDG_STATE_HOME", std::nullopt},
                                                           {"DISPLAY", std::nullopt},
                                                           {"WAYLAND_DISPLAY", std::nullopt}};
  for (const auto& [k, v] : env)
    all[k] = v;
  return testsupport::RunProgram(MS_MIRRORSHOT_EXE,
                                 {"play", "--headless", "--autoplay", "--levels", "1", "--assets",
                                  testsupport::SourceAssetsDir().string()},
                                 all, home);
}

TEST(XdgPaths, RelativeXdgFoldersAreIgnoredAndLogsGoToTheStateFolder) {
  testsupport::TempDir home;
  auto r = Play(home.path(), {{"XDG_DATA_HOME", "relative/data"}, {"XDG_STATE_HOME", "relative/state"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(home.path() / "relative")) << "a relative XDG folder was used";
  const fs::path data = home.path() / ".local/share/mirrorshot",
                 state = home.path() / ".local/state/mirrorshot";
  EXPECT_TRUE(fs::exists(data / "analytics.sqlite"));
  EXPECT_TRUE(fs::exists(state / "mirrorshot.log"));
  EXPECT_FALSE(fs::exists(data / "mirrorshot.log")) << "the log belongs in the state folder";

  // Absolute ones are used as given.
  testsupport::TempDir other;
  auto r2 = Play(home.path(), {{"XDG_DATA_HOME", (other.path() / "d").string()},
                               {"XDG_STATE_HOME", (other.path() / "s").string()}});
  ASSERT_EQ(r2.exitCode, 0) << r2.err;
  EXPECT_TRUE(fs::exists(other.path() / "d/mirrorshot/analytics.sqlite"));
  EXPECT_TRUE(fs::exists(other.path() / "s/mirrorshot/mirrorshot.log"));
}

TEST(XdgPaths, ALogAndWindowStateLeftInTheDataFolderMoveOnce) {
  testsupport::TempDir home;
  const fs::path data = home.path() / ".local/share/mirrorshot",
                 state = home.path() / ".local/state/mirrorshot";
  testsupport::WriteBytes(data / "mirrorshot.log", "an earlier run's log\n");
  testsupport::WriteBytes(data / "window.txt", "480 854 0\n");
  auto r = Play(home.path(), {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(data / "mirrorshot.log"));
  EXPECT_FALSE(fs::exists(data / "window.txt"));
  EXPECT_EQ(Read(state / "window.txt"), "480 854 0\n");
  // The earlier log was moved, then rotated like any earlier run's.
  EXPECT_EQ(Read(state / "mirrorshot.log.1"), "an earlier run's log\n");
  // A second copy appearing later does not replace the one moved.
  testsupport::WriteBytes(data / "window.txt", "1 1 0\n");
  ASSERT_EQ(Play(home.path(), {}).exitCode, 0);
  EXPECT_EQ(Read(state / "window.txt"), "480 854 0\n");
}

}  // namespace
