// `play --screenshot` as a user runs it: the picture's format follows its name (PNG or BMP), a
// name of another kind and a run without a window are usage errors, and a picture that could not
// be written makes the run fail instead of passing for success.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

struct ShotCase {
  const char* name;
  std::vector<std::string> extra;  // after `play --frames 5 --data-dir D --assets A`; FILE: in the out folder
  int exitCode;
  std::string err;    // a text stderr holds ("" for none asked)
  std::string magic;  // the first bytes of FILE when one must be written ("" for none)
};

std::ostream& operator<<(std::ostream& os, const ShotCase& c) {
  return os << c.name;
}

class ScreenshotPlayTest : public ::testing::TestWithParam<ShotCase> {};

TEST_P(ScreenshotPlayTest, ThePictureIsWrittenAsNamedOrTheRunSaysWhyNot) {
  testsupport::VirtualDisplay display;
  if (!display.ok())
    GTEST_SKIP() << "Xvfb is not available";
  const ShotCase& c = GetParam();
  testsupport::TempDir dir;
  std::vector<std::string> args = {"play",
                                   "--frames",
                                   "5",
                                   "--data-dir",
                                   (dir.path() / "data").string(),
                                   "--assets",
                                   testsupport::SourceAssetsDir().string()};
  fs::path file;
  for (std::string a : c.extra) {
    if (a.rfind("FILE:", 0) == 0) {
      file = dir.path() / a.substr(5);
      a = file.string();
    }
    args.push_back(a);
  }
  auto r = testsupport::RunProgram(MS_MIRRORSHOT_EXE, args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  if (!c.err.empty()) {
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  if (c.magic.empty()) {
    EXPECT_FALSE(fs::exists(file)) << file;
  } else {
    std::ifstream in(file, std::ios::binary);
    std::string head(c.magic.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, c.magic) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotPlayTest,
    ::testing::Values(
        ShotCase{"BmpName", {"--screenshot", "FILE:x.bmp"}, 0, "", "BM"},
        ShotCase{"PngName", {"--screenshot", "FILE:x.png"}, 0, "", "\x89PNG\r\n"},
        ShotCase{"PngNameAtAFrame",
                 {"--screenshot", "FILE:x.PNG", "--screenshot-frame", "3"},
                 0,
                 "",
                 "\x89PNG\r\n"},
        ShotCase{
            "MissingFolder", {"--screenshot", "FILE:nodir/x.bmp"}, 1, "Screenshot could not be written", ""},
        ShotCase{"MissingFolderPng",
                 {"--screenshot", "FILE:nodir/x.png"},
                 1,
                 "Screenshot could not be written",
                 ""},
        ShotCase{"OtherName", {"--screenshot", "FILE:x.jpg"}, 2, "must end in .png or .bmp", ""},
        ShotCase{
            "Headless", {"--headless", "--screenshot", "FILE:f.bmp"}, 2, "--screenshot needs a window", ""}),
    [](const ::testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

}  // namespace
