// Faults of the environment met as a user meets them, with the real program: a TMPDIR that cannot
// hold a throw-away folder, standard output or a log file on a full device (/dev/full). Each ends
// with a message naming the fault and a failure status, never an abort or a silent success.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "tests/app/MirrorshotExe.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"

namespace {

struct TmpDirCase {
  const char* name;
  std::optional<std::string> tmpdir;  // relative to a scratch folder unless empty
  const char* says;
};

void PrintTo(const TmpDirCase& c, std::ostream* os) {
  *os << c.name;
}

class BadTmpDir : public ::testing::TestWithParam<TmpDirCase> {};

TEST_P(BadTmpDir, ThrowAwayFoldersFailWithAMessageAndExitTwo) {
  const TmpDirCase& c = GetParam();
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "a-file") << "x";
  const std::string tmpdir = c.tmpdir->empty() ? std::string() : (dir.path() / *c.tmpdir).string();
  const std::filesystem::path board = testsupport::SourceAssetsDir() / "boards" / "01-first-light.json";
  // play --board without --data-dir, and play without a display, both want a throw-away folder.
  const std::vector<std::vector<std::string>> runs = {
      {"play", "--board", board.string(), "--headless", "--autoplay", "--levels", "1", "--assets",
       testsupport::SourceAssetsDir().string()},
      {"play", "--levels", "1", "--assets", testsupport::SourceAssetsDir().string()}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[1]);
    auto r = testsupport::RunProgram(
        kExe, args, {{"TMPDIR", tmpdir}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err.rfind("mirrorshot: cannot make a temporary data folder: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(TmpDir, BadTmpDir,
                         ::testing::Values(TmpDirCase{"Missing", "nowhere", "does not exist"},
                                           TmpDirCase{"AFile", "a-file", "is not a folder"},
                                           TmpDirCase{"Empty", "", "TMPDIR is set but empty"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteFaults, SolveOnAFullStandardOutputExitsOne) {
  const auto r = testsupport::RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" solve --assets \"$1\" 01-first-light > /dev/full", kExe.string(),
                  testsupport::SourceAssetsDir().string()});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

TEST(WriteFaults, ALogFileOnAFullDeviceIsReportedAndExitsOne) {
  testsupport::TempDir data;
  const auto r =
      testsupport::RunProgram(kExe, {"play", "--headless", "--autoplay", "--levels", "1", "--assets",
                                     testsupport::SourceAssetsDir().string(), "--data-dir",
                                     data.path().string(), "--log-file", "/dev/full"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("mirrorshot: cannot write the log file /dev/full: No space left on device"),
            std::string::npos)
      << r.err;
}

}  // namespace
