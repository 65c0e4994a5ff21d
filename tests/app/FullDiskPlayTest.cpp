// Playing on a disk that takes no more bytes (a file-size limit of 0, inherited by the game): the
// game is not killed by SIGXFSZ, it reads the progress already stored, and each win still moves it
// to the next board for the rest of the session; the file keeps what it held. What it could not
// write (the log, the ad report) is named, nothing half-written is left, and the exit status is 1.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "tests/app/MirrorshotExe.h"
#include "tests/support/Faults.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"

namespace {

// The board files named by the "board N FILE: won" lines, in order.
std::vector<std::string> BoardsWon(const std::string& out) {
  std::vector<std::string> boards;
  size_t at = 0;
  while ((at = out.find("board ", at)) != std::string::npos) {
    const size_t file = out.find(' ', at + 6) + 1;
    const size_t colon = out.find(": won", file);
    const size_t eol = out.find('\n', at);
    if (file == 0 || colon == std::string::npos || colon > eol) {
      at = eol == std::string::npos ? out.size() : eol;
      continue;
    }
    boards.push_back(out.substr(file, colon - file));
    at = colon;
  }
  return boards;
}

TEST(FullDiskPlay, WinsStillAdvanceTheLevelAndTheStoredProgressIsRead) {
  testsupport::TempDir data;
  const std::vector<std::string> args = {"play",
                                         "--headless",
                                         "--autoplay",
                                         "--data-dir",
                                         data.path().string(),
                                         "--assets",
                                         testsupport::SourceAssetsDir().string()};
  auto with = [&](const char* levels) {
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--levels", levels});
    return a;
  };
  testsupport::ProgramResult first = testsupport::RunProgram(kExe, with("2"));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(BoardsWon(first.out), (std::vector<std::string>{"01-first-light.json", "02-corner.json"}));

  testsupport::ChildReport full = testsupport::RunInChild([&] {
    rlimit none{0, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);  // the game inherits it (and ignores SIGXFSZ itself)
    signal(SIGXFSZ, SIG_DFL);
    testsupport::ProgramResult r = testsupport::RunProgram(kExe, with("3"));
    return std::to_string(r.exitCode) + "\n" + r.out + "\n--- stderr\n" + r.err;
  });
  ASSERT_TRUE(full.exited) << full.text;
  // The run plays on, and ends saying what it could not write (its log): exit 1, not success.
  EXPECT_EQ(full.text.substr(0, full.text.find('\n')), "1") << full.text;
  EXPECT_NE(
      full.text.find("mirrorshot: cannot write the log file " + (data.path() / "mirrorshot.log").string()),
      std::string::npos)
      << full.text;
  // The ad report is whole or absent: no .part left behind, and the failure named.
  EXPECT_FALSE(std::filesystem::exists(data.path() / "ads-status.json.part"));
  EXPECT_NE(
      full.text.find("The ad report " + (data.path() / "ads-status.json").string() + " could not be written"),
      std::string::npos)
      << full.text;
  EXPECT_EQ(BoardsWon(full.text),
            (std::vector<std::string>{"03-two-ways.json", "04-side-step.json", "05-doorway.json"}))
      << full.text;
  EXPECT_NE(full.text.find("cannot be written"), std::string::npos) << full.text;

  // The file kept what it held: the next run with room starts where the stored progress was.
  testsupport::ProgramResult after = testsupport::RunProgram(kExe, with("1"));
  ASSERT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(BoardsWon(after.out), std::vector<std::string>{"03-two-ways.json"});
}

}  // namespace
