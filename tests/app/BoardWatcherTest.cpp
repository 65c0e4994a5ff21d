// play --board: the watched board file is read again when it changes; a good board is applied,
// a bad one reported with every fault while the board in play stays. And the real program
// rebuilds its board when the file is saved during a run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/play/BoardWatcher.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"

extern char** environ;

using testsupport::TempDir;

namespace {

const char* kA = R"({"title": "A", "map": [".....", "..L.E", "..^.."]})";
const char* kB = R"({"title": "B", "map": [".....", "E.F.E", "..^.."]})";

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(BoardWatcher, AppliesAChangedGoodBoardAndKeepsTheOldOneWhenTheNewHasFaults) {
  TempDir dir;
  const auto file = dir.path() / "mine.json";
  testsupport::WriteBytes(file, kA);
  std::vector<std::string> applied;
  std::ostringstream out;
  app::BoardWatcher w(file, [&](game::Board b) { applied.push_back(b.title); }, out, {});
  game::Board first;
  ASSERT_TRUE(w.loadFirst(&first));
  EXPECT_EQ(first.title, "A");
  EXPECT_FALSE(w.poll());  // unchanged

  testsupport::WriteBytes(file, kB);
  EXPECT_TRUE(w.poll());
  EXPECT_EQ(applied, std::vector<std::string>{"B"});
  EXPECT_FALSE(w.poll());  // seen already

  testsupport::WriteBytes(file, R"({"title": "C", "map": ["..Q.."]})");
  EXPECT_FALSE(w.poll());
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_NE(out.str().find("map[0]: unknown cell 'Q'"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("map: needs exactly one shooter"), std::string::npos);
  EXPECT_NE(out.str().find("the board in play stays"), std::string::npos);

  // A good file whose board cannot be cleared (the enemy is off the shooter's line, no mirror).
  testsupport::WriteBytes(file, R"({"title": "U", "map": ["E....", ".....", "..^.."]})");
  EXPECT_FALSE(w.poll());
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_NE(out.str().find("mine.json changed but is unsolvable ("), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("): the board in play stays"), std::string::npos) << out.str();

  std::filesystem::remove(file);  // an editor replacing the file: missing for a moment
  EXPECT_FALSE(w.poll());
  testsupport::WriteBytes(file, kA);
  EXPECT_TRUE(w.poll());
  EXPECT_EQ(applied.back(), "A");

  testsupport::WriteBytes(file, "{");
  std::ostringstream out2;
  app::BoardWatcher bad(file, [](game::Board) {}, out2, {});
  game::Board none;
  EXPECT_FALSE(bad.loadFirst(&none));
  EXPECT_NE(out2.str().find("(document)"), std::string::npos);
}

TEST(PlayBoard, TheRunningGameRebuildsTheBoardWhenItsFileIsSaved) {
  TempDir dir;
  const auto file = dir.path() / "mine.json";
  testsupport::WriteBytes(file, kA);
  const auto log = dir.path() / "out.txt";
  std::vector<std::string> args = {MS_MIRRORSHOT_EXE,
                                   "--data-dir",
                                   (dir.path() / "data").string(),
                                   "--assets",
                                   testsupport::SourceAssetsDir().string(),
                                   "play",
                                   "--headless",
                                   "--frames",
                                   "100000000",
                                   "--board",
                                   file.string()};
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);

  // Save the board again and again (alternating contents) until the game says it rebuilt it:
  // the first saves may land before the game has read the file at all.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool rebuilt = false;
  for (int i = 0; !rebuilt && std::chrono::steady_clock::now() < deadline; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    testsupport::WriteBytes(file, i % 2 ? kA : kB);
    rebuilt = Slurp(log).find("changed: the board is built again") != std::string::npos;
  }
  int status = 0;
  const bool stillRunning = waitpid(pid, &status, WNOHANG) == 0;
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  EXPECT_TRUE(stillRunning) << Slurp(log);
  EXPECT_TRUE(rebuilt) << Slurp(log);
}
