// The mediation status panel in the window: F2, pressed as a player presses a key, lays the report
// over the game (dark panel, the heading in its colour), and F2 again takes it away.
#include <SDL.h>
#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "app/window/DesktopFrontend.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/GameConstants.h"
#include "game/GameScenes.h"
#include "sdk/KEMBRuntime.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/RecordingHost.h"

namespace {

using apptest::PixelAt;
using apptest::Rgb;

class AdStatusWindow : public apptest::WindowFixture {};

TEST_F(AdStatusWindow, F2ShowsTheReportOverTheGameAndF2HidesIt) {
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);  // after the platform
  auto world = std::make_unique<engine::World>();
  game::RegisterScenes(*world, game::GameContent::FromSettings(
                                   game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards"),
                                   platform.platform().settings()));
  world->LoadSceneNow(game::kSceneMenu);

  app::FrontendOptions fo;
  fo.windowWidth = 360;  // 9:16, half the logical size
  fo.windowHeight = 640;
  fo.fixedStep = true;
  fo.maxFps = 0;
  fo.maxFrames = 40;
  fo.screenshotPath = out.path() / "shown.bmp";
  fo.screenshotFrame = 10;
  int asked = 0;
  fo.adStatus = [&] {
    ++asked;
    return std::vector<std::string>{"Ad mediation at test time", "  [0] TopOn b1 loaded"};
  };
  long frame = 0;
  int askedWhenHidden = -1;
  std::unique_ptr<app::DesktopFrontend> frontend;
  auto key = [&](SDL_Keycode k) { apptest::WindowDriver(*frontend).key(k); };
  fo.beforeFrame = [&](engine::World&) {
    ++frame;
    if (frame == 3)
      key(SDLK_F2);
    if (frame == 20)
      key(SDLK_F2);
    if (frame == 25)
      askedWhenHidden = asked;
  };
  frontend = std::make_unique<app::DesktopFrontend>(*world, fo);
  std::string error;
  ASSERT_TRUE(frontend->open(&error)) << error;
  frontend->run();
  EXPECT_EQ(asked, askedWhenHidden) << "hidden again: the report is no longer drawn";
  EXPECT_GT(asked, 5) << "drawn afresh every frame while shown";

  SDL_Surface* shot = SDL_LoadBMP(fo.screenshotPath.c_str());
  ASSERT_NE(shot, nullptr);
  const float k = static_cast<float>(shot->w) / 720.0f;
  auto at = [&](float lx, float ly) {
    return PixelAt(shot, static_cast<int>(lx * k), static_cast<int>(ly * k));
  };
  bool heading = false;  // the first line, in the heading colour (yellow) on the dark panel
  for (float x = 14; x < 300 && !heading; x += 1)
    for (float y = 18; y < 38 && !heading; y += 1) {
      const Rgb p = at(x, y);
      heading = p.r > 150 && p.g > 120 && p.b < 110;
    }
  EXPECT_TRUE(heading);
  const Rgb panel = at(360, 900);
  EXPECT_LT(panel.r + panel.g + panel.b, 120) << "the dark panel over the menu";
  SDL_FreeSurface(shot);
  frontend.reset();
}

}  // namespace
