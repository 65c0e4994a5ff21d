// The window's opening size: the largest 9:16 size within the display's usable area, a stored
// size made to fit the display it opens on, and the stored file read with bounds.
#include <gtest/gtest.h>

#include <fstream>

#include "app/window/WindowState.h"
#include "tests/app/AppPrinters.h"
#include "tests/support/TestPlatform.h"

namespace {

using app::WindowGeometry;
using app::WindowState;

TEST(WindowSize, TheLargestPortraitSizeFitsTheUsableAreaOfCommonScreens) {
  struct Case {
    int usableW, usableH;
  };
  // Usable areas less a title bar: laptops, a full HD desktop with a panel, a rotated monitor.
  const Case cases[] = {{1280, 740}, {1366, 708}, {1920, 1010}, {1080, 1850}, {800, 560}, {2560, 1380}};
  for (const Case& c : cases) {
    const WindowGeometry g = WindowState::FitPortrait(c.usableW, c.usableH);
    EXPECT_LE(g.width, c.usableW) << c.usableW << "x" << c.usableH;
    EXPECT_LE(g.height, c.usableH) << c.usableW << "x" << c.usableH;
    EXPECT_EQ(g.width * 16, g.height * 9) << "exactly 9:16";
    // The largest: one step more would not fit.
    EXPECT_TRUE(g.width + 9 > c.usableW || g.height + 16 > c.usableH) << c.usableW << "x" << c.usableH;
  }
  EXPECT_EQ(WindowState::FitPortrait(1280, 740), (WindowGeometry{414, 736, false}));
}

TEST(WindowSize, AStoredSizeIsKeptWhereItFitsAndShrunkKeepingItsShapeWhereNot) {
  EXPECT_EQ(WindowState::Clamp({500, 900, true}, 1280, 1000), (WindowGeometry{500, 900, true}));
  const WindowGeometry g = WindowState::Clamp({1080, 1920, false}, 1366, 708);
  EXPECT_LE(g.height, 708);
  EXPECT_LE(g.width, 1366);
  EXPECT_NEAR(static_cast<double>(g.width) / g.height, 1080.0 / 1920.0, 0.01);
}

TEST(WindowSize, TheStoredGeometryRoundTripsAndABadFileCountsAsNone) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "sub" / "window.txt";
  EXPECT_FALSE(WindowState::Load(file)) << "no file yet";
  ASSERT_TRUE(WindowState::Save(file, {450, 800, true}));
  EXPECT_EQ(WindowState::Load(file), (WindowGeometry{450, 800, true}));

  const std::string bad[] = {
      "width 450\n",                                                                 // no height
      "width 10\nheight 20\n",                                                       // too small to use
      "width 99999999999\nheight 800\n",                                             // out of range
      "hello\n",                                                                     // not the stored form
      std::string(WindowState::kMaxFileBytes + 1, ' ') + "width 450\nheight 800\n",  // too big
  };
  for (const std::string& text : bad) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_FALSE(WindowState::Load(file)) << text.substr(0, 40);
  }
}

}  // namespace
