// The board that never ends, in a window on the real frame clock (frames of uneven length, as a
// person gets them): on the first board the right mirror is turned, the shot fired, and 0.1 s
// later the left mirror turned, which sends the bullet away from the enemy. Each time the shoot
// button comes back it is pressed again. No bullet ever leaves the board, and Retry pulses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/window/DesktopFrontend.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/World.h"
#include "game/BoardFrame.h"
#include "game/BoardLoader.h"
#include "game/BoardPrefab.h"
#include "game/Bullet.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/RetryPulse.h"
#include "sdk/KEMBRuntime.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/RecordingHost.h"

namespace {

// Plays a scripted game in a real window and watches the bullets on each frame. The frontend calls
// the driver before a frame; the driver first checks bullet positions, then runs the current step
// of the script, which moves on once that step returns true. Steps press buttons and mirrors
// through queued SDL events, so their effect shows in later frames and the next step often has to
// wait for it. Faults are collected while the loop runs and judged after it ends.
class StrayBulletWindow : public apptest::WindowFixture {};

TEST_F(StrayBulletWindow, TheStuckFirstBoardKeepsEveryBulletOnTheBoardAndRetryPulses) {
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);  // after the platform

  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  auto world = std::make_unique<engine::World>();
  game::RegisterScenes(*world, game::GameContent::FromSettings({boards[0]}, platform.platform().settings()));
  world->LoadSceneNow(game::kSceneGame);

  app::FrontendOptions fo;
  fo.windowWidth = 432;
  fo.windowHeight = 768;
  fo.windowStateFile = platform.dataDir() / "window.txt";
  fo.fixedStep = false;  // the frame clock follows the wall clock, frame lengths vary
  fo.maxFps = 60;
  // A step that never comes true must not hang the test: at 60 frames a second this cap is reached
  // after about 67 seconds, and the check after the run names the step it stuck at.
  fo.maxFrames = 4000;
  // Captured by reference while still empty, because the script it runs needs the frontend. It
  // must be assigned before run(), as calling an empty std::function throws.
  std::function<void()> driver;
  fo.beforeFrame = [&](engine::World&) { driver(); };
  app::DesktopFrontend frontend(*world, fo);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;
  const apptest::WindowDriver drive(frontend);
  auto pressButton = [&](const char* name) {
    const auto* b = world->Find(name)->GetComponent<engine::UIButton>();
    // The rect is in fractions of the picture with y up, while click takes y down. A rect with y
    // 0.1 and h 0.1 has its centre at 0.15 from the bottom, so the click goes to (1 - 0.15) * 1280
    // = 1088.
    drive.click((b->rect.x + b->rect.w / 2) * 720, (1 - b->rect.y - b->rect.h / 2) * 1280);
  };
  auto pressMirror = [&](int m) {
    const engine::Vec3 p = game::BoardPrefab::TapPoint(*world->Find(game::BoardPrefab::MirrorName(m)));
    const engine::Vec3 s = engine::Camera::main(*world)->WorldToScreenPoint(p);
    // Screen points have y up as well: a mirror at 300 is clicked at 980.
    drive.click(s.x, 1280 - s.y);
  };
  auto shootButtonUp = [&] {
    const game::GameManager* gm = game::GameManager::instance.get();
    return gm && gm->ShootBtn && gm->ShootBtn->activeInHierarchy();
  };

  const char* keep = std::getenv("MS_SHOTS_DIR");
  const std::filesystem::path shotDir = keep && *keep ? std::filesystem::path(keep) : out.path();
  const auto strayShot = shotDir / "stray-bullets.bmp";
  struct Step {
    const char* what;
    std::function<bool()> run;
  };
  std::vector<Step> script;
  size_t at = 0;
  float shotAt = 0;
  int shots = 0;
  long frames = 0;
  std::vector<std::string> faults;
  // Passes on its eleventh call, so the scene has had ten frames to settle before a mirror is
  // looked up.
  script.push_back({"board up", [&] { return ++frames > 10; }});
  script.push_back({"turn the right mirror", [&] {
                      pressMirror(1);
                      return true;
                    }});
  script.push_back({"shoot button", shootButtonUp});
  script.push_back({"shoot", [&] {
                      pressButton(game::names::kShootButton);
                      shotAt = world->time().time;
                      ++shots;
                      return true;
                    }});
  // Measured in world time, not in frames, since frame lengths vary here.
  script.push_back({"0.1 s", [&] { return world->time().time >= shotAt + 0.1f; }});
  script.push_back({"turn the left mirror", [&] {
                      pressMirror(0);
                      return true;
                    }});
  // Returns false until both conditions hold, so it runs again each frame. The first shot already
  // counted one, so two more presses are needed; shots counts presses, not bullets.
  script.push_back({"shoot again as it comes up, until Retry pulses", [&] {
                      if (shootButtonUp()) {
                        pressButton(game::names::kShootButton);
                        ++shots;
                      }
                      const auto* pulse =
                          world->Find(game::names::kRestartButton)->GetComponent<game::RetryPulse>();
                      return shots >= 3 && pulse && pulse->pulsing();
                    }});
  script.push_back({"screenshot", [&] {
                      frontend.requestScreenshot(strayShot);
                      return true;
                    }});
  script.push_back({"done", [&] {
                      world->RequestQuit();
                      return true;
                    }});

  // At most one step runs per frame, which leaves the loop a chance to take a queued press before
  // the next step.
  driver = [&] {
    // Every frame: each bullet inside the board's walls.
    if (const game::GameManager* gm = game::GameManager::instance.get(); gm && gm->board())
      if (const auto* frame = gm->board()->GetComponent<game::BoardFrame>())
        for (const game::Bullet* b : world->FindObjectsOfType<game::Bullet>()) {
          const engine::Vec3 p = b->transform().position();
          // The limit is one unit short of the half size on each side: with a width of 9 a bullet
          // may reach 3.5 either way, and exactly 3.5 still passes.
          if (std::fabs(p.x) > (frame->width - 2) * 0.5f || std::fabs(p.z) > (frame->height - 2) * 0.5f)
            faults.push_back("a bullet at " + std::to_string(p.x) + ", " + std::to_string(p.z) + " at " +
                             std::to_string(world->time().time) + " s");
        }
    if (at < script.size() && script[at].run())
      ++at;
  };
  frontend.run();
  ASSERT_EQ(at, script.size()) << "stuck at: " << (at < script.size() ? script[at].what : "");
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(faults.empty()) << faults.size() << " bullets off the board, first " << faults.front();
  EXPECT_EQ(world->CountActiveWithTag(game::kTagEnemy), 1) << "the shots go astray";
  EXPECT_FALSE(world->FindObjectsOfType<game::Bullet>().empty()) << "a bullet that misses keeps flying";
  SDL_Surface* s = SDL_LoadBMP(strayShot.c_str());
  ASSERT_NE(s, nullptr) << SDL_GetError();
  SDL_FreeSurface(s);
}

}  // namespace
