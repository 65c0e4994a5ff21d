// The level select and the hint in the window under a virtual X server, played through window
// events as a player plays: the list shows the boards reached, the arrows and Enter pick an
// earlier board, which plays while the progress stays; a Hint after a rewarded video watched to
// the end outlines the mirror the solver names, and a video closed early gives no hint.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "adclients/AdMobClient.h"
#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"
#include "app/window/DesktopFrontend.h"
#include "app/window/SimulatorOverlay.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/World.h"
#include "game/BoardFrame.h"
#include "game/BoardLoader.h"
#include "game/BoardPrefab.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/HintButton.h"
#include "game/HintMarker.h"
#include "game/LevelProgress.h"
#include "game/LevelSelect.h"
#include "game/Solver.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/GamePrinters.h"
#include "tests/support/RecordingHost.h"

namespace {

using engine::adclients::AdSimulator;

// A pixel passes when its green is above 150, more than 40 over red and more than 20 over blue. So
// (100, 200, 150) passes, while white or light grey fails because no channel leads the others.
bool Greenish(const SDL_Surface* s, int x, int y) {
  const apptest::Rgb c = apptest::PixelAt(s, x, y);
  return c.g > 150 && c.g > c.r + 40 && c.g > c.b + 20;
}

}  // namespace

class LevelSelectWindow : public apptest::WindowFixture {};

// The test is a script of steps run from the frontend's before-frame hook. The step at the front
// is called once a frame until it returns true, then the next one takes its place. Input steps act
// and return true at once. Waiting steps only look at the world and return false until it is
// ready, so threads and animations may take as many frames as they need.
TEST_F(LevelSelectWindow, PickAnEarlierBoardByKeyboardThenAHintAfterAWatchedVideoAndNoneAfterAClosedOne) {
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Threaded);  // after the platform
  engine::adclients::AdSimSettings sim;
  sim.fillRate = 1;
  sim.latencySeconds = 0.1;
  sim.showSeconds = 1.0;
  AdSimulator::configure(sim);
  AdSimulator::instance().setFrameTime(0);

  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  // The stored level is a zero-based index: 12 is the 13th board, which is why the list below must
  // hold 13 entries with index 12 selected.
  platform.platform().prefs().setInt(game::kPrefLevel, 12);  // twelve boards won, the 13th next
  auto world = std::make_unique<engine::World>();
  world->setDispatcher(&platform.platform().dispatcher());
  game::RegisterScenes(*world, game::GameContent::FromSettings(boards, platform.platform().settings()));
  world->LoadSceneNow(game::kSceneMenu);

  app::FrontendOptions fo;
  fo.windowWidth = 540;
  fo.windowHeight = 960;
  fo.windowStateFile = platform.dataDir() / "window.txt";
  fo.fixedStep = true;
  fo.maxFps = 0;
  // Loads, shows and the hint's search answer from threads: the script is bounded by the wall
  // clock, never by a number of frames the threads would have to beat.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Declared empty because the hook captures it by reference, while its body needs the frontend
  // and the script, which are made later. It must be filled before frontend.run(), as calling an
  // empty std::function throws.
  std::function<void()> driver;
  fo.beforeFrame = [&](engine::World& w) {
    // The simulator gets the world's time before the step runs, so whatever a step asks it about
    // showing videos is answered for this frame.
    AdSimulator::instance().setFrameTime(w.time().time);
    driver();
  };
  app::DesktopFrontend frontend(*world, fo);
  app::SimulatorOverlay overlay;
  frontend.setAdOverlay(&overlay);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;

  const apptest::WindowDriver driveWindow(frontend);
  auto click = [&](float lx, float ly) { driveWindow.click(lx, ly); };
  auto tap = [&](float lx, float ly) { driveWindow.tap(lx, ly); };
  auto key = [&](SDL_Keycode k) { driveWindow.key(k); };
  // A button's rect is in fractions of the screen with y counted from the bottom, while clicks
  // take 720x1280 units with y from the top. A rect at x 0.1, y 0.1, 0.2 wide and 0.1 high gives
  // (0.2 * 720, 0.85 * 1280) = (144, 1088). The button must exist when this is called.
  auto centre = [&](const std::string& name) {
    const auto* b = world->Find(name)->GetComponent<engine::UIButton>();
    return std::pair<float, float>{(b->rect.x + b->rect.w / 2) * 720, (1 - b->rect.y - b->rect.h / 2) * 1280};
  };
  // Turns a world point into the same top-down units as the clicks: the camera's y grows upwards,
  // so a screen y of 280 becomes 1000.
  auto drawnAt = [&](engine::Vec3 p) {
    const engine::Vec3 s = engine::Camera::main(*world)->WorldToScreenPoint(p);
    return std::pair<float, float>{s.x, 1280 - s.y};
  };
  // Looked up at each call instead of being held, since the script moves from the menu to the game
  // and back. Call it and marker() only in steps where the game scene is up.
  auto hint = [&] { return world->Find(game::names::kHintButton)->GetComponent<game::HintButton>(); };
  auto marker = [&] { return world->Find(game::names::kHintMarker)->GetComponent<game::HintMarker>(); };
  // Banners are passed over, so a banner on show cannot be taken for the rewarded video a step
  // waits for.
  auto videoShowing = [&] {
    for (const auto& a : AdSimulator::instance().showing())
      if (a.type != "Banner")
        return true;
    return false;
  };

  // What a step is called, for the failure message, and its action, which returns true once it is
  // done. A step that clicks or presses a key must return true the first time, or it would send
  // the input again on the next frame.
  struct Step {
    const char* what;
    std::function<bool()> run;
  };
  std::vector<Step> script;
  size_t at = 0;
  long wait = 0;
  // All these waits share one counter, which works because a single step is active at a time and
  // each wait sets it back to 0 as it ends. With n = 40 it returns false 39 times and true on the
  // 40th call.
  auto waitFrames = [&](long n) { return [&wait, n] { return ++wait >= n ? (wait = 0, true) : false; }; };
  // When MS_SHOTS_DIR is set and not empty the screenshots are written there; otherwise they go to
  // the test's own output folder.
  const char* keep = std::getenv("MS_SHOTS_DIR");
  const std::filesystem::path shots = keep && *keep ? std::filesystem::path(keep) : out.path();
  const auto listShot = shots / "level-select.bmp", firstPageShot = shots / "level-select-1.bmp",
             hintShot = shots / "hint.bmp";
  // Set when Hint is first pressed and read by the later steps that check the outline and press
  // the mirror.
  std::optional<int> expected;

  script.push_back({"menu settles", waitFrames(40)});
  script.push_back({"open the level select by touch", [&] {
                      auto [x, y] = centre(game::names::kLevelsButton);
                      tap(x, y);
                      return true;
                    }});
  script.push_back({"list shown", [&] { return world->Find(game::names::kLevelSelect) != nullptr; }});
  script.push_back({"list settles", waitFrames(5)});
  script.push_back({"list screenshot", [&] {
                      auto* select = world->FindObjectOfType<game::LevelSelect>();
                      EXPECT_EQ(select->listed(), 13u);  // twelve won and the one to play
                      EXPECT_EQ(select->selected(), 12u);
                      EXPECT_EQ(select->page(), 1);
                      frontend.requestScreenshot(listShot);
                      return true;
                    }});
  // Up four times, a row of two each: board 5 on the first page; Enter plays it.
  for (SDL_Keycode k : {SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP}) {
    // The key is captured by value: the loop variable is gone by the time the step runs.
    script.push_back({"arrow", [&, k] {
                        key(k);
                        return true;
                      }});
    script.push_back({"arrow heard", waitFrames(2)});
  }
  // Indices count from zero: 12 less four rows of two is 4, the fifth board, and the page shown
  // has followed the selection from 1 back to 0.
  script.push_back({"board 5 selected", [&] {
                      auto* select = world->FindObjectOfType<game::LevelSelect>();
                      EXPECT_EQ(select->selected(), 4u);
                      EXPECT_EQ(select->page(), 0);
                      frontend.requestScreenshot(firstPageShot);
                      return true;
                    }});
  script.push_back({"first page drawn", waitFrames(2)});
  script.push_back({"Enter", [&] {
                      key(SDLK_RETURN);
                      return true;
                    }});
  script.push_back({"board 5 plays", [&] {
                      return world->activeScene() == game::kSceneGame && game::GameManager::instance &&
                             game::GameManager::instance->board();
                    }});
  // The level being played is index 4, but the stored progress must stay at 12, or replaying an
  // old board would lock the later ones.
  script.push_back({"progress stays", [&] {
                      EXPECT_EQ(game::GameManager::instance->CurrentLevel, 4);
                      EXPECT_EQ(game::LevelProgress::Reached(), 12);
                      EXPECT_EQ(game::LevelProgress::ListedBoards(boards.size()), 13u);
                      return true;
                    }});
  script.push_back({"video loaded", [&] { return Kemb::KEMBManager::isLoadAdvertment("gethint_rv"); }});
  script.push_back({"press Hint", [&] {
                      const auto state = hint()->CurrentState();
                      EXPECT_TRUE(state);
                      // The answer is worked out from the board's state before the click, so the
                      // button's own search can be checked against it.
                      expected = game::Solver::NextPress(boards[4], *state, {});
                      EXPECT_TRUE(expected);
                      auto [x, y] = centre(game::names::kHintButton);
                      click(x, y);
                      return true;
                    }});
  script.push_back({"video up", videoShowing});
  script.push_back({"watched to the end: hint", [&] {
                      // Rewarded: the solver searches on its thread; wait for its answer (the next
                      // frame shows it) instead of stepping frames against it.
                      if (hint()->state() == game::HintButton::State::Solving)
                        AwaitPosted(platform.platform().dispatcher(), deadline);
                      return hint()->state() == game::HintButton::State::Hinted;
                    }});
  script.push_back({"outline settles", waitFrames(10)});
  script.push_back({"hint screenshot", [&] {
                      EXPECT_EQ(hint()->hintedMirror(), expected);
                      // No outline reads as -1, so a missing expected value is turned into -2,
                      // which cannot match it by accident.
                      EXPECT_EQ(marker()->marked(), expected.value_or(-2));
                      frontend.requestScreenshot(hintShot);
                      return true;
                    }});
  // The screenshot is only requested above; these frames let the file be written before the next
  // step loads it.
  script.push_back({"screenshot written", waitFrames(2)});
  script.push_back({"take the hint: press that mirror", [&] {
                      SDL_Surface* s = SDL_LoadBMP(hintShot.c_str());
                      EXPECT_TRUE(s);
                      if (s) {
                        // The outline is drawn round the mirror's cell: a corner is bright green.
                        const engine::Vec3 c =
                            world->Find(game::BoardPrefab::MirrorName(*expected))->transform().position();
                        const auto [lx, ly] = drawnAt({c.x - 0.47f, c.y + 0.62f, c.z + 0.47f});
                        // The game's picture is scaled to fit and centred in the window. At
                        // 540x960 the scale is 0.75 with no margins. A 600x960 surface would have
                        // the same scale and 30 pixels at each side, so lx = 360 would land on x =
                        // 300.
                        const float k = std::min(s->w / 720.0f, s->h / 1280.0f);
                        const int x = static_cast<int>((s->w - 720 * k) / 2 + lx * k);
                        const int y = static_cast<int>((s->h - 1280 * k) / 2 + ly * k);
                        bool green = false;
                        // Looks at up to 7x7 pixels round the computed corner, so rounding by a
                        // pixel or so does not miss the thin line.
                        for (int dx = -3; dx <= 3 && !green; ++dx)
                          for (int dy = -3; dy <= 3 && !green; ++dy)
                            green = Greenish(s, x + dx, y + dy);
                        EXPECT_TRUE(green) << "no outline at the hinted mirror's corner";
                        SDL_FreeSurface(s);
                      }
                      const auto [x, y] = drawnAt(game::BoardPrefab::TapPoint(
                          *world->Find(game::BoardPrefab::MirrorName(*expected))));
                      click(x, y);
                      return true;
                    }});
  script.push_back({"outline gone", [&] { return marker()->marked() == -1; }});
  script.push_back({"video loaded again", [&] { return Kemb::KEMBManager::isLoadAdvertment("gethint_rv"); }});
  script.push_back({"press Hint again", [&] {
                      auto [x, y] = centre(game::names::kHintButton);
                      click(x, y);
                      return true;
                    }});
  script.push_back({"second video up", videoShowing});
  script.push_back({"close it early", [&] {
                      click(700, 40);  // the overlay's close button, top right
                      return true;
                    }});
  script.push_back({"closed early", [&] { return hint()->state() == game::HintButton::State::NoHint; }});
  // Gives a late hint 60 frames to turn up, so the next step checks that none came and not merely
  // that none had come yet.
  script.push_back({"no hint follows", waitFrames(60)});
  script.push_back({"none", [&] {
                      EXPECT_FALSE(videoShowing());
                      EXPECT_EQ(hint()->state(), game::HintButton::State::NoHint);
                      EXPECT_EQ(marker()->marked(), -1);
                      auto [x, y] = centre(game::names::kMenuButton);
                      click(x, y);
                      return true;
                    }});
  script.push_back({"menu", [&] { return world->activeScene() == game::kSceneMenu; }});
  script.push_back({"menu settles again", waitFrames(10)});
  script.push_back({"the list still holds every board reached", [&] {
                      auto [x, y] = centre(game::names::kLevelsButton);
                      click(x, y);
                      return true;
                    }});
  script.push_back({"listed", [&] {
                      auto* select = world->FindObjectOfType<game::LevelSelect>();
                      if (!select || !select->isOpen())
                        return false;
                      EXPECT_EQ(select->listed(), 13u);
                      return true;
                    }});

  bool late = false;
  driver = [&] {
    // At most one step finishes per frame, so the world runs a frame between any two steps.
    if (at < script.size() && script[at].run())
      ++at;
    // Judged after the step has run: a script that finishes right at the deadline does not count
    // as late.
    late = at < script.size() && std::chrono::steady_clock::now() >= deadline;
    if (at == script.size() || late)
      world->RequestQuit();
  };
  frontend.run();
  ASSERT_EQ(at, script.size()) << "stuck at: " << (at < script.size() ? script[at].what : "")
                               << (late ? " (still waiting after 120 s)" : "");
  // Destroys the world while the frontend, the overlay and the SDK scope still exist. Left to the
  // end of the test it would outlive the frontend, as locals go in reverse order of declaration.
  world.reset();
}
