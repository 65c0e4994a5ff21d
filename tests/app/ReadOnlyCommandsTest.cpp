// The commands that only read (events, solve, board, config check), run as the real program:
// the data folder is left exactly as it was, and a missing one is not created.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <tuple>

#include "app/host/AnalyticsStore.h"
#include "tests/support/TestPlatform.h"

extern char** environ;

using testsupport::TempDir;

namespace {

// Runs the program with `args`, output to `log`; answers its exit status.
int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& log) {
  std::vector<std::string> all = {MS_MIRRORSHOT_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every entry under `dir` with its size and modification time.
std::set<std::tuple<std::string, uintmax_t, int64_t>> Snapshot(const std::filesystem::path& dir) {
  std::set<std::tuple<std::string, uintmax_t, int64_t>> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::error_code ec;
    const uintmax_t size = e.is_regular_file() ? e.file_size() : 0;
    out.emplace(e.path().lexically_relative(dir).string(), size,
                e.last_write_time(ec).time_since_epoch().count());
  }
  return out;
}

}  // namespace

TEST(ReadOnlyCommands, LeaveTheDataFolderAsItWasAndCreateNoMissingOne) {
  TempDir tmp;
  const auto data = tmp.path() / "data";
  const auto assets = testsupport::SourceAssetsDir();
  {
    app::AnalyticsStore store(app::AnalyticsStore::FileIn(data));
    store.append("umeng", "level0_enter", "reporter,unity");
  }
  std::ofstream(data / "prefs.sqlite") << "";  // a store the commands must not open for writing
  const auto before = Snapshot(data);
  const auto log = tmp.path() / "out.txt";
  const std::string board = (assets / "boards" / "01-first-light.json").string();
  // clang-format off
  const std::vector<std::vector<std::string>> commands = {
      {"events"},
      {"events", "--json", "--name", "level*"},
      {"events", "report"},
      {"events", "report", "--html", (tmp.path() / "report.html").string()},
      {"solve", board},
      {"board", "check", board},
      {"board", "show", board, "--png", (tmp.path() / "b.png").string(), "--solution"},
      {"config", "check", (assets / "StreamingAssets" / "adcfg.json").string()},
  };
  // clang-format on
  for (const auto& dataDir : {data, tmp.path() / "missing"}) {
    for (auto args : commands) {
      args.insert(args.begin(), {"--data-dir", dataDir.string(), "--assets", assets.string()});
      const int code = RunProgram(args, log);
      EXPECT_TRUE(code == 0 || code == 1) << args[4] << " exited " << code;  // 1: a finding, not a crash
    }
  }
  EXPECT_EQ(Snapshot(data), before);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "missing"));
}

// A data folder under a file can never exist: every command, reading or playing, says so in the
// same words and exits 2 (a usage error), rather than reading it as an empty folder.
TEST(ReadOnlyCommands, RefuseADataFolderThatCannotExistAsPlayDoes) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  const std::string bad = (dir.path() / "file" / "d").string();
  const std::string message = "cannot create the data folder " + bad + ": Not a directory";
  const std::vector<std::vector<std::string>> commands = {
      {"play", "--headless", "--autoplay", "--levels", "1"},
      {"events"},
      {"events", "--json"},
      {"events", "report"},
      {"ads", "status"},
      {"config", "status"},
  };
  for (const auto& c : commands) {
    std::vector<std::string> args = c;
    args.insert(args.end(), {"--data-dir", bad});
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const auto log = dir.path() / "log.txt";
    std::filesystem::remove(log);
    EXPECT_EQ(RunProgram(args, log), 2);
    std::ifstream in(log);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find(message), std::string::npos) << out;
  }
}
