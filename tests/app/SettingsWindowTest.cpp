// The settings panel in the window under a virtual X server, pressed through window events: 中文
// switches every label of the menu at once (the picture changes with it), the choice and the
// sound settings are still there when the program starts again, and Escape closes the panel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/DesktopFrontend.h"
#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/GameConstants.h"
#include "game/GameScenes.h"
#include "game/MenuManager.h"
#include "game/PlayerSettings.h"
#include "game/SettingsPanel.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBRuntime.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/RecordingHost.h"

namespace {

// Drives the real menu through synthetic clicks and keys by stepping a script of named conditions,
// one attempt per frame. Run builds a new world and frontend, polls the current step before a
// frame, and asks the world to quit once the last step has passed. Its result is the name of the
// step that never became true, or an empty string when the script finished. The test calls it
// twice around a platform restart, so the second script sees only what outlived the first world.
class SettingsWindow : public apptest::WindowFixture {
 protected:
  // The language is static state shared by the whole process, so it is reset here, even after a
  // failed assertion, to keep Chinese from reaching later tests.
  ~SettingsWindow() override { Kemb::KEMBLocalization::reset(); }

  // Runs the menu in a window until `script` is done (or a bound of frames); answers the step
  // it stopped at.
  std::string Run(const std::function<std::vector<std::pair<const char*, std::function<bool()>>>(
                      engine::World&, const apptest::WindowDriver&, app::DesktopFrontend&)>& make) {
    testsupport::ScopedRecordingHost host;
    Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);  // after the platform
    auto world = std::make_unique<engine::World>();
    world->setDispatcher(&platform.platform().dispatcher());
    game::RegisterScenes(*world, game::GameContent::FromSettings(
                                     game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards"),
                                     platform.platform().settings()));
    world->LoadSceneNow(game::kSceneMenu);
    app::FrontendOptions fo;
    // 432 by 768 has the same 9:16 shape as the 720 by 1280 space used for clicks, at a scale of
    // 0.6 on both axes.
    fo.windowWidth = 432;
    fo.windowHeight = 768;
    fo.fixedStep = true;
    fo.maxFps = 0;
    fo.maxFrames = 1500;
    // Starts as a no-op because the script needs the frontend, and the frontend needs its options
    // first. The hook captures this variable by reference, so the assignment further down takes
    // effect without touching the options.
    std::function<void()> driver = [] {};
    fo.beforeFrame = [&](engine::World&) { driver(); };
    app::DesktopFrontend frontend(*world, fo);
    std::string error;
    if (!frontend.open(&error))
      return "open: " + error;
    const apptest::WindowDriver window(frontend);
    const auto script = make(*world, window, frontend);
    size_t at = 0;
    // At most one step passes per frame. A step that answers false is called again on the next
    // frame, so a step may act, wait or check, but its side effects repeat until it answers true.
    driver = [&] {
      if (at < script.size() && script[at].second())
        ++at;
      if (at == script.size())
        world->RequestQuit();
    };
    frontend.run();
    // Destroys the world while the frontend, the SDK scope and the host still exist. The script's
    // steps now hold dangling references, so none may be called after this.
    world.reset();
    return at < script.size() ? script[at].first : "";
  }
};

// Answers false while the object does not exist, which makes the script retry on the next frame.
bool Press(engine::World& w, const apptest::WindowDriver& window, const char* name) {
  const engine::GameObject* o = w.Find(name);
  if (!o)
    return false;
  const auto* b = o->GetComponent<engine::UIButton>();
  // The rect is in fractions of the screen with y growing upwards, while clicks count y from the
  // top. With x 0.25, w 0.5, y 0.1 and h 0.1 the click lands at 360, 1088, the button's centre.
  window.click((b->rect.x + b->rect.w / 2) * 720, (1 - b->rect.y - b->rect.h / 2) * 1280);
  return true;
}

TEST_F(SettingsWindow, ChineseShowsAtOnceEverySettingSurvivesARestartAndEscapeClosesThePanel) {
  const auto shots = out.path();
  std::string stuck = Run([&](engine::World& w, const apptest::WindowDriver& window,
                              app::DesktopFrontend& f) {
    // The steps outlive this function: they hold what they use by value (the world, the window
    // and the frontend outlive the run).
    auto menu = [&w] { return w.FindObjectOfType<game::MenuManager>(); };
    auto wait = std::make_shared<long>(0);
    // All waits share one counter, which works because steps run one after another and each wait
    // sets it back to zero on finishing. frames(3) answers false twice and true on the third call.
    auto frames = [wait](long n) { return [wait, n] { return ++*wait >= n ? (*wait = 0, true) : false; }; };
    return std::vector<std::pair<const char*, std::function<bool()>>>{
        {"menu settles", frames(30)},
        {"English first", [menu] { return menu()->m_start->text == "Start"; }},
        {"shot before",
         [&f, shots] {
           // Must be requested before the language button is pressed, since this is the English
           // half of the later comparison.
           f.requestScreenshot(shots / "en.bmp");
           return true;
         }},
        {"written", frames(3)},
        {"Settings", [&w, &window] { return Press(w, window, game::names::kSettingsButton); }},
        {"panel up", [&w] { return w.Find(game::names::kSettingsPanel) != nullptr; }},
        {"中文", [&w, &window] { return Press(w, window, game::names::kSettingsChinese); }},
        {"switched", [menu] { return menu()->m_start->text == "开始"; }},
        {"sound off", [&w, &window] { return Press(w, window, game::names::kSettingsSound); }},
        {"heard", [] { return !game::PlayerSettings::soundOn(); }},
        {"volume down", [&w, &window] { return Press(w, window, game::names::kSettingsVolumeDown); }},
        {"lower", [] { return game::PlayerSettings::volume() < game::PlayerSettings::kDefaultVolume; }},
        {"Escape",
         [&window] {
           window.key(SDLK_ESCAPE);
           return true;
         }},
        {"closed, still in the menu",
         [&w] {
           return w.Find(game::names::kSettingsPanel) == nullptr && w.activeScene() == game::kSceneMenu;
         }},
        {"settles", frames(5)},
        {"shot after",
         [&f, shots] {
           f.requestScreenshot(shots / "zh.bmp");
           return true;
         }},
        {"written", frames(3)},
        {"the picture changed with the labels",
         [&w, &window, shots] {
           SDL_Surface* a = SDL_LoadBMP((shots / "en.bmp").c_str());
           SDL_Surface* b = SDL_LoadBMP((shots / "zh.bmp").c_str());
           EXPECT_TRUE(a && b);
           // EXPECT_TRUE does not stop the step, so the comparison is guarded, and a surface that
           // did load is still freed below.
           if (a && b) {
             const auto* start = w.Find(game::names::kStartButton)->GetComponent<engine::UIButton>();
             // Gives the window pixel at the button's left edge, halfway up; the next call
             // supplies the right edge, and only its x is used.
             const auto [x0, y] =
                 window.windowPoint(start->rect.x * 720, (1 - start->rect.y - start->rect.h / 2) * 1280);
             const auto [x1, unused] = window.windowPoint((start->rect.x + start->rect.w) * 720, 0);
             (void)unused;
             int differ = 0;
             // Compares one row of pixels through the middle of the button, adding one for each
             // pixel where any colour channel differs. At least six must differ.
             for (int x = x0; x < x1; ++x) {
               const apptest::Rgb p = apptest::PixelAt(a, x, y), q = apptest::PixelAt(b, x, y);
               differ += p.r != q.r || p.g != q.g || p.b != q.b;
             }
             EXPECT_GT(differ, 5) << "the Start label looks the same in both languages";
           }
           if (a)
             SDL_FreeSurface(a);
           if (b)
             SDL_FreeSurface(b);
           return true;
         }},
    };
  });
  // A failure prints the name of the step that got stuck and ends the test before the restart.
  ASSERT_EQ(stuck, "");

  // The program starts again on the same data folder: the language chosen applies at start-up.
  platform.restart();
  // Drops the language the first run left in memory before the stored one is applied, so that the
  // Chinese label below has to come from the saved settings.
  Kemb::KEMBLocalization::reset();
  game::PlayerSettings::applyStoredLanguage();
  stuck = Run([&](engine::World& w, const apptest::WindowDriver&, app::DesktopFrontend&) {
    return std::vector<std::pair<const char*, std::function<bool()>>>{
        {"menu in Chinese",
         [&w] {
           auto* menu = w.FindObjectOfType<game::MenuManager>();
           // This script has no settling step, so the checks for null keep it waiting until the
           // menu and its label exist.
           return menu && menu->m_start && menu->m_start->text == "开始";
         }},
        {"settings kept",
         [] {
           EXPECT_FALSE(game::PlayerSettings::soundOn());
           // Volume down was pressed once, so exactly one step below the default is expected.
           EXPECT_EQ(game::PlayerSettings::volume(),
                     game::PlayerSettings::kDefaultVolume - game::PlayerSettings::kVolumeStep);
           EXPECT_EQ(game::PlayerSettings::language(), "zh");
           return true;
         }},
    };
  });
  ASSERT_EQ(stuck, "");
}

}  // namespace
