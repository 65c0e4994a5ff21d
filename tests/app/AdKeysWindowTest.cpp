// Keys while a full-screen ad plays, in the window under a virtual X server, pressed as a player
// presses them: the ad covers the game, so Escape closes the video (as its close button does)
// and the level behind it stays; F11 still switches the window's mode and the video plays on;
// once the ad is gone Escape is the game's again (back to the menu).
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adclients/AdSimulator.h"
#include "app/window/DesktopFrontend.h"
#include "app/window/SimulatorOverlay.h"
#include "engine/UIButton.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/HintButton.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBRuntime.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/RecordingHost.h"

namespace {

using engine::adclients::AdSimulator;

// One key event addressed to the window (a person's key stays down for a few frames).
void PushKey(const app::DesktopFrontend& frontend, SDL_Keycode k, bool down) {
  // Value-initialising clears the fields not set below, such as the modifiers and the repeat
  // count. SDL copies the event into its queue, so a local variable is enough.
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = frontend.windowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  SDL_PushEvent(&e);
}

}  // namespace

class AdKeysWindow : public apptest::WindowFixture {};

// The test is a script of steps run from inside the frame loop: each step acts or polls a
// condition, and the next one starts only after it returns true.
TEST_F(AdKeysWindow, EscapeDuringARewardedVideoClosesTheVideoOnlyAndTheLevelStays) {
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Threaded);  // after the platform
  engine::adclients::AdSimSettings sim;
  sim.fillRate = 1;
  sim.latencySeconds = 0.1;
  sim.showSeconds = 30;  // the video plays on until closed
  AdSimulator::configure(sim);
  // The simulator's clock starts at zero and from then on follows the world's time, set before
  // each frame.
  AdSimulator::instance().setFrameTime(0);

  auto world = std::make_unique<engine::World>();
  world->setDispatcher(&platform.platform().dispatcher());
  game::RegisterScenes(*world, game::GameContent::FromSettings(
                                   game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards"),
                                   platform.platform().settings()));
  world->LoadSceneNow(game::kSceneMenu);

  app::FrontendOptions fo;
  fo.windowWidth = 360;
  fo.windowHeight = 640;
  fo.fixedStep = true;
  fo.maxFps = 0;
  fo.maxFrames = 3000;  // a bound: every step below waits for what it needs
  // Declared empty because beforeFrame must be set before the frontend exists, while the script
  // needs the frontend. It must be assigned before run(), since calling an empty std::function
  // throws.
  std::function<void()> driver;
  fo.beforeFrame = [&](engine::World& w) {
    AdSimulator::instance().setFrameTime(w.time().time);
    driver();
  };
  app::DesktopFrontend frontend(*world, fo);
  app::SimulatorOverlay overlay;
  frontend.setAdOverlay(&overlay);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;

  const apptest::WindowDriver driveWindow(frontend);
  // Banners are skipped, as one on screen would otherwise count as the video.
  auto videoShowing = [&] {
    for (const auto& a : AdSimulator::instance().showing())
      if (a.type != "Banner")
        return true;
    return false;
  };
  // A pending scene already counts as having left, so a switch is noticed before it takes effect.
  auto inLevel = [&] { return world->activeScene() == game::kSceneGame && world->pendingScene().empty(); };
  auto hint = [&] { return world->Find(game::names::kHintButton)->GetComponent<game::HintButton>(); };
  struct Step {
    const char* what;
    std::function<bool()> run;
  };
  long wait = 0;
  // The steps share one counter, reset on completion: waitFrames(3) returns false, false, then
  // true and leaves 0 for the next wait.
  auto waitFrames = [&](long n) { return [&wait, n] { return ++wait >= n ? (wait = 0, true) : false; }; };
  bool fullscreenBefore = false;
  auto press = [&](const char* name) {
    const auto* b = world->Find(name)->GetComponent<engine::UIButton>();
    // The rect is in fractions of the screen with y from the bottom, while the click counts from
    // the top on 720x1280. With y 0.1 and h 0.1 the centre is (1 - 0.1 - 0.05) * 1280 = 1088.
    driveWindow.click((b->rect.x + b->rect.w / 2) * 720, (1 - b->rect.y - b->rect.h / 2) * 1280);
    return true;
  };
  const std::vector<Step> script = {
      {"the menu",
       [&] { return world->activeScene() == game::kSceneMenu && world->Find(game::names::kStartButton); }},
      {"menu settles", waitFrames(40)},
      {"press Start", [&] { return press(game::names::kStartButton); }},
      {"the level plays", [&] { return inLevel() && game::GameManager::instance; }},
      {"video loaded", [&] { return Kemb::KEMBManager::isLoadAdvertment("gethint_rv"); }},
      {"press Hint", [&] { return press(game::names::kHintButton); }},
      {"video up", videoShowing},
      {"F11 during the video",
       [&] {
         // Read before the key is sent, so the later steps compare with the real starting mode.
         fullscreenBefore = frontend.fullscreen();
         driveWindow.key(SDLK_F11);
         return true;
       }},
      {"the window's mode switched", [&] { return frontend.fullscreen() != fullscreenBefore; }},
      {"the video plays on behind F11",
       [&] {
         EXPECT_TRUE(videoShowing());
         EXPECT_TRUE(inLevel());
         driveWindow.key(SDLK_F11);
         return true;
       }},
      {"the window's mode back", [&] { return frontend.fullscreen() == fullscreenBefore; }},
      {"Escape down during the video",
       [&] {
         // Down and up are separate steps, so the video can close while the key is still held; the
         // release comes four frames after the press.
         PushKey(frontend, SDLK_ESCAPE, true);
         return true;
       }},
      {"held", waitFrames(3)},
      {"and up",
       [&] {
         PushKey(frontend, SDLK_ESCAPE, false);
         return true;
       }},
      {"the video closed, or the scene left", [&] { return !videoShowing() || !inLevel(); }},
      {"closed early: no hint, the level stays",
       [&] {
         // The wait before this ends on either outcome, so a wrong one is reported here and not as
         // a timeout.
         EXPECT_TRUE(inLevel()) << "Escape reached the scene behind the video";
         EXPECT_FALSE(videoShowing());
         // Outside the level the hint button may not exist, so the short circuit keeps hint() from
         // dereferencing null.
         return !inLevel() || hint()->state() == game::HintButton::State::NoHint;
       }},
      {"a few frames later", waitFrames(10)},
      {"the level is still there",
       [&] {
         EXPECT_TRUE(inLevel()) << "Escape reached the scene behind the video";
         PushKey(frontend, SDLK_ESCAPE, true);
         return true;
       }},
      {"held again", waitFrames(3)},
      {"and up again",
       [&] {
         PushKey(frontend, SDLK_ESCAPE, false);
         return true;
       }},
      {"without an ad Escape is the game's: the menu",
       [&] { return world->activeScene() == game::kSceneMenu; }},
  };
  size_t at = 0;
  driver = [&] {
    // At most one step completes per frame; a stuck step leaves the index in place until maxFrames
    // ends the run.
    if (at < script.size() && script[at].run())
      ++at;
    if (at == script.size())
      world->RequestQuit();
  };
  frontend.run();
  EXPECT_EQ(at, script.size()) << "stuck at: " << (at < script.size() ? script[at].what : "");
  world.reset();
}
