// The board and the menu's panels read at a glance, in the window under a virtual X server, at
// three window sizes and in both languages, pressed through window events: the settings panel
// over a dimmed menu, the level select using its whole width, toasts above every panel with
// their text inside their box, the floor's cell grid, mirrors apart inside their cells, and the
// win panel dimming the whole scene. Each picture is kept (MS_SHOTS_DIR names a folder for them).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "adclients/AdSimulator.h"
#include "app/window/DesktopFrontend.h"
#include "app/window/SimulatorOverlay.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/BoardPrefab.h"
#include "game/BudgetMark.h"
#include "game/FirstBoardGuide.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/GridBeam.h"
#include "game/LevelProgress.h"
#include "game/LevelSelect.h"
#include "game/SettingsPanel.h"
#include "game/Toast.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBRuntime.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestPlatform.h"

namespace {

using engine::adclients::AdSimulator;

// One row of the test tables. Its stream form, such as 432x768_en, becomes the test's name and
// part of the picture's file name; googletest allows letters, digits and underscores in such
// names, hence the underscore.
struct Look {
  int width;
  int height;
  const char* language;  // "en" or "zh"
};

std::ostream& operator<<(std::ostream& os, const Look& l) {
  return os << l.width << "x" << l.height << "_" << l.language;
}

void PrintTo(const Look& l, std::ostream* os) {
  *os << l;
}

// The plain sum of the three channels, unweighted. The brightness limits in the tests below are in
// this unit, so a difference of 60 means 20 per channel on average.
int Brightness(apptest::Rgb c) {
  return c.r + c.g + c.b;
}

// A picture read back from its file, sampled at points of the 720x1280 canvas.
class Picture {
 public:
  // A file that is missing or cannot be read leaves s_ null. at() uses the surface without asking,
  // so callers test ok() first.
  explicit Picture(const std::filesystem::path& file) : s_(SDL_LoadBMP(file.c_str())) {}
  ~Picture() {
    if (s_)
      SDL_FreeSurface(s_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool ok() const { return s_ != nullptr; }
  // The pixel at canvas point (lx, ly), y down.
  apptest::Rgb at(float lx, float ly) const {
    // The canvas is scaled by the smaller ratio and centred, as in a letterboxed window. At
    // 432x768 both ratios are 0.6, so canvas point (360, 640) is pixel (216, 384). At 600x1067 the
    // width decides with 0.8333, which leaves a margin of about 0.17 pixels above and below.
    const float k = std::min(static_cast<float>(s_->w) / 720.0f, static_cast<float>(s_->h) / 1280.0f);
    // The clamp lets callers ask for points slightly off the canvas, as the toast check may do;
    // they get the nearest edge pixel.
    const int x =
        std::clamp(static_cast<int>((static_cast<float>(s_->w) - 720 * k) / 2 + lx * k), 0, s_->w - 1);
    const int y =
        std::clamp(static_cast<int>((static_cast<float>(s_->h) - 1280 * k) / 2 + ly * k), 0, s_->h - 1);
    return apptest::PixelAt(s_, x, y);
  }
  // The brightest pixel along the canvas segment from (x0, y0) to (x1, y1).
  int brightestOn(float x0, float y0, float x1, float y1) const {
    int best = 0;
    for (int i = 0; i <= 64; ++i) {
      const float t = static_cast<float>(i) / 64;
      best = std::max(best, Brightness(at(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)));
    }
    return best;
  }

 private:
  SDL_Surface* s_;
};

// The comparison goes through std::string because == on two char pointers would compare addresses.
// A language other than "zh" counts as English.
engine::SystemLanguage LanguageOf(const Look& look) {
  return look.language == std::string("zh") ? engine::SystemLanguage::ChineseSimplified
                                            : engine::SystemLanguage::English;
}

// A tall screen, so that every window size of the table fits; the platform in the look's language.
class ReadableBoardWindow : public ::testing::WithParamInterface<Look>, public apptest::WindowFixture {
 protected:
  // GetParam() is static and googletest sets the parameter before it creates the fixture, so it
  // can be used while the base class is still being constructed. The tallest window, 1920, fits
  // the screen's 2000 rows.
  ReadableBoardWindow() : WindowFixture("1200x2000x24", LanguageOf(GetParam())) {}
};

// The test is a list of steps built up front and run from inside the frame loop, at most one step
// a frame. Steps press or type through the window, wait for a state, take a picture or compare
// pictures taken earlier. A failed EXPECT lets the script go on; a wait that is not met holds it
// up.
TEST_P(ReadableBoardWindow, PanelsToastsGridMirrorsAndTheWinPanelReadAtAGlance) {
  const Look look = GetParam();
  // Localization is process-wide state and the table switches between languages, so it is reset
  // here and again at the end.
  Kemb::KEMBLocalization::reset();
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);  // after the platform

  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  // Board 29 sets a short length budget and has mirrors on neighbouring diagonals.
  constexpr int kBoard = 28;
  // The stored level is a zero-based index: 28 opens board 29 when Start is pressed. The picture
  // checks read boards[kBoard], so both have to name the same board.
  platform.platform().prefs().setInt(game::kPrefLevel, kBoard);
  platform.platform().prefs().setInt(game::kPrefLevelReached, 30);
  auto world = std::make_unique<engine::World>();
  world->setDispatcher(&platform.platform().dispatcher());
  game::RegisterScenes(*world, game::GameContent::FromSettings(boards, platform.platform().settings()));
  world->LoadSceneNow(game::kSceneMenu);

  app::FrontendOptions fo;
  fo.windowWidth = look.width;
  fo.windowHeight = look.height;
  fo.fixedStep = true;
  fo.maxFps = 0;
  // Bounds the run when a step's condition is not met. The loop then ends, and the ASSERT after it
  // names the step that was stuck.
  fo.maxFrames = 3000;
  // Declared empty and captured by reference, because the script it runs is built further down. It
  // has to be assigned before run(), since calling an empty std::function throws.
  std::function<void()> driver;
  fo.beforeFrame = [&](engine::World& w) {
    // The ad simulator gets the world's time ahead of the step, so a step that touches ads sees
    // this frame's time.
    AdSimulator::instance().setFrameTime(w.time().time);
    driver();
  };
  app::DesktopFrontend frontend(*world, fo);
  app::SimulatorOverlay overlay;
  frontend.setAdOverlay(&overlay);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;

  const apptest::WindowDriver window(frontend);
  // The named object has to exist and carry a button or a panel. That is why the script waits for
  // an object to appear before a step asks for its rectangle.
  auto rectOf = [&](const std::string& name) {
    const engine::GameObject* o = world->Find(name);
    if (const auto* b = o->GetComponent<engine::UIButton>())
      return b->rect;
    return o->GetComponent<engine::UIPanel>()->rect;
  };
  // Canvas pixels (y down) of a point given in canvas units (y up).
  auto px = [](float x, float y) { return std::pair<float, float>{x * 720, (1 - y) * 1280}; };
  // Presses the middle of the rectangle. Rectangles are in fractions of the canvas with y up, so a
  // middle of (0.5, 0.9) is clicked at (360, 128). The answer is true whatever the click did, so
  // the step is not repeated; the next step waits for the effect.
  auto press = [&](const std::string& name) {
    const engine::Rect r = rectOf(name);
    const auto [x, y] = px(r.x + r.w / 2, r.y + r.h / 2);
    window.click(x, y);
    return true;
  };
  // Projects a point of the world to the canvas, turning the camera's y-up result into y down. The
  // camera is looked up at each call because the script moves between scenes.
  auto drawnAt = [&](engine::Vec3 p) {
    const engine::Vec3 s = engine::Camera::main(*world)->WorldToScreenPoint(p);
    return std::pair<float, float>{s.x, 1280 - s.y};
  };

  const char* keep = std::getenv("MS_SHOTS_DIR");
  const std::filesystem::path shots = keep && *keep ? std::filesystem::path(keep) : out.path();
  std::filesystem::create_directories(shots);
  std::ostringstream tag;
  tag << look;
  // The picture is written and read back under the same computed name, for example
  // readable-menu-432x768_en.bmp. A label used twice in the script would overwrite the earlier
  // picture, hence "menu-again" and "levels-stars".
  auto shot = [&](const char* what) {
    return shots / ("readable-" + std::string(what) + "-" + tag.str() + ".bmp");
  };

  // `run` is called once a frame until it answers true; `what` is the text shown when the script
  // gets stuck there.
  struct Step {
    const char* what;
    std::function<bool()> run;
  };
  std::vector<Step> script;
  size_t at = 0;
  // One counter serves the waiting steps. That works because a single step is active at a time and
  // a finished wait sets it back to 0.
  long wait = 0;
  // The step answers true on its n-th call: waitFrames(3) gives false, false, true. n is captured
  // by value because the step runs long after this call has returned.
  auto waitFrames = [&](long n) { return [&wait, n] { return ++wait >= n ? (wait = 0, true) : false; }; };
  // Adds two steps: the request, and three frames for the file to be written before a later step
  // loads it. `what` is copied into the step, as a reference to the parameter would dangle by
  // then.
  auto take = [&](const char* what) {
    script.push_back({what, [&, what] {
                        frontend.requestScreenshot(shot(what));
                        return true;
                      }});
    script.push_back({"written", waitFrames(3)});
  };
  // Returns a step and sends no key yet; the key goes out when the script gets there.
  auto key = [&](SDL_Keycode k) {
    return [&, k] {
      window.key(k);
      return true;
    };
  };

  // The menu, then its settings panel.
  script.push_back({"menu settles", waitFrames(40)});
  // Has to come before the settings are opened: it is the undimmed picture that the settings
  // picture is compared with.
  take("menu");
  script.push_back({"open the settings", [&] { return press(game::names::kSettingsButton); }});
  script.push_back({"settings shown", [&] { return world->Find(game::names::kSettingsPanel) != nullptr; }});
  script.push_back({"settings settle", waitFrames(5)});
  take("settings");
  script.push_back({"the title above the panel is dimmed", [&] {
                      Picture menu(shot("menu")), settings(shot("settings"));
                      EXPECT_TRUE(menu.ok() && settings.ok());
                      if (menu.ok() && settings.ok()) {
                        // (0.03, 0.95) is canvas point (21.6, 64), near the top left corner. There
                        // the picture may stay as it was but must not get brighter.
                        const auto [x, y] = px(0.03f, 0.95f);  // outside the panel's body
                        // (0.5, 0.9) is canvas point (360, 128). There the sum has to fall by more
                        // than 20, which shows that the panel dims what lies outside it.
                        const auto [tx, ty] = px(0.5f, 0.9f);  // above the panel, below a banner's strip
                        EXPECT_LT(Brightness(settings.at(x, y)), Brightness(menu.at(x, y)) + 1);
                        EXPECT_LT(Brightness(settings.at(tx, ty)) + 20, Brightness(menu.at(tx, ty)));
                      }
                      return true;
                    }});
  script.push_back({"Escape closes it", key(SDLK_ESCAPE)});
  // Waits for the panel to be gone, so that the next press meets the menu alone.
  script.push_back({"closed", [&] { return world->Find(game::names::kSettingsPanel) == nullptr; }});

  // The level select: entries on both halves of the panel.
  script.push_back({"open the level select", [&] { return press(game::names::kLevelsButton); }});
  script.push_back({"list shown", [&] { return world->Find(game::names::kLevelSelect) != nullptr; }});
  script.push_back({"list settles", waitFrames(5)});
  take("levels");
  // A rectangle's x is its left edge. The first entry has to start left of the middle and the
  // second right of it, at the same height, which a single column would fail.
  script.push_back({"both halves hold entries", [&] {
                      const engine::Rect left = rectOf(game::names::LevelEntry(0));
                      const engine::Rect right = rectOf(game::names::LevelEntry(1));
                      EXPECT_LT(left.x, 0.5f);
                      EXPECT_GT(right.x, 0.5f);
                      EXPECT_FLOAT_EQ(left.y, right.y) << "the first two entries share a row";
                      const engine::Rect prev = rectOf(game::names::kLevelPrevButton);
                      const engine::Rect close = rectOf(game::names::kLevelCloseButton);
                      // Measured from the left edge of the previous-page button to the right edge
                      // of the close button, as a fraction of the canvas width.
                      EXPECT_GT(close.x + close.w - prev.x, 0.8f) << "the page buttons span the panel";
                      return true;
                    }});
  script.push_back({"Escape", key(SDLK_ESCAPE)});
  script.push_back({"list closed", [&] { return world->Find(game::names::kLevelSelect) == nullptr; }});

  // The About panel's Share: its toast shows above the panel.
  script.push_back({"open About", [&] { return press(game::names::kAboutButton); }});
  script.push_back({"About shown", [&] { return world->Find(game::names::kAboutShareButton) != nullptr; }});
  script.push_back({"About settles", waitFrames(5)});
  // Taken before Share is pressed; the toast check uses it as the picture without a toast.
  take("about");
  script.push_back({"share from About", [&] { return press(game::names::kAboutShareButton); }});
  script.push_back({"toast up", [&] { return world->Find(game::names::kToast) != nullptr; }});
  script.push_back({"toast settles", waitFrames(3)});
  take("about-share-toast");
  // A toast's text stays inside its pill: just outside the pill's edges the picture is the
  // one from before the toast showed.
  auto textInside = [&](const char* what, const char* before) {
    // The labels are captured by value because the returned step outlives this call. The step asks
    // for the live toast's rectangle, so it has to run while that toast is still up.
    return [&, what, before] {
      Picture p(shot(what)), q(shot(before));
      EXPECT_TRUE(p.ok() && q.ok());
      const engine::Rect r = rectOf(game::names::kToast);
      // The four lines lie 5 canvas pixels outside the pill. r.y is the lower edge with y up, so
      // the top needs r.h as well: with r.y 0.2 and r.h 0.05 the lines are at 0.75 * 1280 - 5 =
      // 955 and 0.8 * 1280 + 5 = 1029.
      const float x0 = r.x * 720 - 5, x1 = (r.x + r.w) * 720 + 5;
      const float top = (1 - r.y - r.h) * 1280 - 5, bottom = (1 - r.y) * 1280 + 5;
      // The largest change in brightness between the two pictures at 65 evenly spaced points, both
      // ends included. Comparing with the earlier picture keeps the panel's own edges and text
      // from counting as spilled text.
      auto changedAlong = [&](float ax, float ay, float bx, float by) {
        int most = 0;
        for (int i = 0; i <= 64; ++i) {
          const float t = static_cast<float>(i) / 64;
          const float x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
          most = std::max(most, std::abs(Brightness(p.at(x, y)) - Brightness(q.at(x, y))));
        }
        return most;
      };
      if (p.ok() && q.ok()) {
        EXPECT_LT(changedAlong(x0, top, x1, top), 60) << what << ": text above the toast";
        EXPECT_LT(changedAlong(x0, bottom, x1, bottom), 60) << what << ": text below the toast";
        EXPECT_LT(changedAlong(x0, top, x0, bottom), 60) << what << ": text left of the toast";
        EXPECT_LT(changedAlong(x1, top, x1, bottom), 60) << what << ": text right of the toast";
        // The pill itself shows (it is not under the panel): its inside left margin is the
        // toast's near-black, darker than the About panel's blue-grey.
        const apptest::Rgb inside = p.at(r.x * 720 + 8, (1 - r.y - r.h / 2) * 1280);
        // A sum below 45 is less than 15 per channel on average.
        EXPECT_LT(Brightness(inside), 45) << what << ": the toast is hidden";
      }
      return true;
    };
  };
  script.push_back({"share toast inside its box, above the panel", textInside("about-share-toast", "about")});
  script.push_back({"close About", key(SDLK_ESCAPE)});
  script.push_back({"About closed", [&] { return world->Find(game::names::kAboutShareButton) == nullptr; }});
  // The next toast has the same name, so this one has to be gone first; otherwise the wait for the
  // link's toast could be met by the old one.
  script.push_back({"toast gone", [&] { return world->Find(game::names::kToast) == nullptr; }});
  script.push_back({"menu settles again", waitFrames(5)});
  // A fresh picture of the menu without a toast, for the comparison with the link's toast.
  take("menu-again");

  // A link's toast: a long address, broken inside the pill.
  script.push_back({"Rate us", [&] { return press(game::names::kRateUsButton); }});
  script.push_back({"link toast up", [&] { return world->Find(game::names::kToast) != nullptr; }});
  script.push_back({"link toast settles", waitFrames(3)});
  take("link-toast");
  script.push_back({"link inside its box", textInside("link-toast", "menu-again")});

  // The board: grid, mirrors apart, the budget's mark.
  script.push_back({"Start", [&] { return press(game::names::kStartButton); }});
  // The conditions are tested in this order so that the instance is known to exist before it is
  // asked for its board.
  script.push_back({"board built", [&] {
                      return world->activeScene() == game::kSceneGame && game::GameManager::instance &&
                             game::GameManager::instance->board();
                    }});
  script.push_back({"board settles", waitFrames(40)});
  take("board");
  script.push_back({"cells, mirrors and the budget read", [&] {
                      Picture p(shot("board"));
                      EXPECT_TRUE(p.ok());
                      const game::Board& b = boards[kBoard];
                      // Two empty floor cells side by side: the line between them differs from
                      // both cells' middles.
                      for (int r = 0; r < b.height && p.ok(); ++r)
                        for (int c = 0; c + 1 < b.width; ++c) {
                          const game::Cell a{c, r}, n{c + 1, r};
                          // Empty means no mirror, no enemy, no wall and not the shooter's cell.
                          // The two lookups answer a negative index when they find nothing.
                          auto empty = [&](game::Cell x) {
                            return game::GridBeam::MirrorAt(b, x) < 0 && game::GridBeam::EnemyAt(b, x) < 0 &&
                                   std::find(b.walls.begin(), b.walls.end(), x) == b.walls.end() &&
                                   !(b.shooter == x);
                          };
                          if (!empty(a) || !empty(n))
                            continue;
                          const engine::Vec3 ca = game::BoardPrefab::CellCenter(b, a);
                          // Two points at floor height are compared: the middle of the cell, and
                          // one on its border. Cells are one unit wide, so x + 0.5 is the line
                          // shared with the next column; z + 0.3 stays within the cell's half
                          // unit.
                          const auto [mx, my] = drawnAt({ca.x, -0.5f, ca.z});
                          const auto [ex, ey] = drawnAt({ca.x + 0.5f, -0.5f, ca.z + 0.3f});
                          EXPECT_GT(Brightness(p.at(ex, ey)), Brightness(p.at(mx, my)) + 20)
                              << "no line between cells " << c << "," << r << " and the next";
                          // break leaves the column loop alone; setting r to the height ends the
                          // row loop too.
                          r = b.height;  // one pair is enough
                          break;
                        }
                      // Mirrors on neighbouring diagonals: the corner their cells share is floor.
                      for (const auto& m : b.mirrors)
                        for (const auto& o : b.mirrors)
                          if (o.cell.row == m.cell.row + 1 && o.cell.col == m.cell.col + 1 && p.ok()) {
                            // The second mirror is one row and one column further on. The shared
                            // corner is half a unit towards +x and half a unit towards -z from the
                            // first centre, since rows run towards -z.
                            const engine::Vec3 cm = game::BoardPrefab::CellCenter(b, m.cell);
                            const auto [x, y] = drawnAt({cm.x + 0.5f, 0.5f, cm.z - 0.5f});
                            const apptest::Rgb c = p.at(x, y);
                            // A blue channel of 150 or more at the shared corner is taken as a
                            // mirror reaching into it.
                            EXPECT_LT(c.b, 150)
                                << "mirrors meet at the corner of " << m.cell.col << "," << m.cell.row;
                          }
                      return true;
                    }});

  // The win panel dims the whole scene under it.
  script.push_back({"win by hand", [&] {
                      // Takes the enemies out of the game by tag and by collider, without a shot
                      // and without pressing a mirror. The untouched press count matters later:
                      // the star checks at the end expect the full three for this board.
                      for (auto* e : world->FindGameObjectsWithTag(game::kTagEnemy)) {
                        e->setTag(game::kTagUntagged);
                        if (auto* c = e->GetComponent<engine::CapsuleCollider>())
                          c->setEnabled(false);
                      }
                      return true;
                    }});
  script.push_back({"win panel", [&] { return world->Find(game::names::kWinPanel) != nullptr; }});
  script.push_back({"win panel settles", waitFrames(40)});
  take("win");
  script.push_back({"dimmed all over", [&] {
                      Picture board(shot("board")), win(shot("win"));
                      EXPECT_TRUE(board.ok() && win.ok());
                      if (board.ok() && win.ok()) {
                        const engine::Rect menu = rectOf(game::names::kMenuButton);
                        // The point is 0.02 of the width, 14.4 canvas pixels, inside the menu
                        // button's left edge. The button keeps its place in both pictures, so the
                        // same spot is compared.
                        const auto [x, y] = px(menu.x + 0.02f, menu.y + menu.h / 2);
                        // The dimmed value has to be under two thirds of the old one: where the
                        // board picture sums to 300, the win picture has to stay below 200.
                        EXPECT_LT(Brightness(win.at(x, y)), Brightness(board.at(x, y)) * 2 / 3)
                            << "the top bar is not dimmed";
                      }
                      return true;
                    }});

  // The next board: three turns of its fifth mirror send the line into the open, where the
  // length budget cuts it; its end fades out and ends in a bar.
  script.push_back({"Next", [&] { return press(game::names::kNextButton); }});
  // The level number is what tells the new board from the old one. The finished board already
  // meets the other conditions, so without it this step could pass before the change.
  script.push_back({"next board built", [&] {
                      return world->activeScene() == game::kSceneGame && game::GameManager::instance &&
                             game::GameManager::instance->board() &&
                             game::GameManager::instance->CurrentLevel == kBoard + 1;
                    }});
  script.push_back({"next board settles", waitFrames(40)});
  for (int turn = 0; turn < 3; ++turn) {
    // Mirror names count from zero, so 4 is the fifth. The mirror is found and projected when the
    // step runs, because this board does not exist while the script is being built.
    script.push_back({"turn the fifth mirror", [&] {
                        const auto [x, y] = drawnAt(
                            game::BoardPrefab::TapPoint(*world->Find(game::BoardPrefab::MirrorName(4))));
                        window.click(x, y);
                        return true;
                      }});
    // Lets a turn finish before the next press, so that three presses make three separate turns.
    script.push_back({"turned", waitFrames(35)});
  }
  take("budget");
  script.push_back({"the budget's mark shows", [&] {
                      const auto* mark = world->FindObjectOfType<game::BudgetMark>();
                      EXPECT_TRUE(mark && mark->shown()) << "the budget cuts this line";
                      return true;
                    }});
  // The board won without a press earned 3 stars: the list and the menu show them.
  script.push_back({"Menu", [&] { return press(game::names::kMenuButton); }});
  // The scene and its button are both awaited, since the next steps read the menu's text and press
  // that button.
  script.push_back({"menu again", [&] {
                      return world->activeScene() == game::kSceneMenu &&
                             world->Find(game::names::kLevelsButton);
                    }});
  script.push_back({"menu settles", waitFrames(20)});
  script.push_back({"the menu counts them", [&] {
                      const auto* t =
                          world->Find(game::names::kMenuStarsText)->GetComponent<engine::UIText>();
                      // The label comes from the localization table, so the same check holds in
                      // both languages; the count is the three stars of the one board won.
                      EXPECT_EQ(t->text, Kemb::KEMBLocalization::getString("stars") + ": ★ 3 / 180");
                      return true;
                    }});
  script.push_back({"the list", [&] { return press(game::names::kLevelsButton); }});
  script.push_back({"listed", [&] { return world->Find(game::names::kLevelSelect) != nullptr; }});
  script.push_back({"list settles", waitFrames(5)});
  take("levels-stars");
  script.push_back({"board 29 shows its 3 stars", [&] {
                      const auto* select = world->FindObjectOfType<game::LevelSelect>();
                      // The entries are named by their place on the page, so the board's index is
                      // reduced by the entries on the pages before it.
                      const int slot = kBoard - select->page() * game::LevelSelect::kPerPage;
                      EXPECT_EQ(select->page(), kBoard / game::LevelSelect::kPerPage);
                      const auto* mark =
                          world->Find(game::names::LevelEntry(slot) + "Mark")->GetComponent<engine::UIText>();
                      EXPECT_EQ(mark->text, "★★★");
                      return true;
                    }});

  // Runs before each frame. The index moves on when the current step answers true, and the frame
  // that finishes the last step also asks the world to quit.
  driver = [&] {
    if (at < script.size() && script[at].run())
      ++at;
    if (at == script.size())
      world->RequestQuit();
  };
  frontend.run();
  ASSERT_EQ(at, script.size()) << "stuck at: " << (at < script.size() ? script[at].what : "");
  // The world is destroyed by hand, ahead of the localization reset, so that no object of the
  // scenes is left when the texts are reset.
  world.reset();
  Kemb::KEMBLocalization::reset();
}

class FirstBoardGuideWindow : public ::testing::WithParamInterface<Look>, public apptest::WindowFixture {
 protected:
  FirstBoardGuideWindow() : WindowFixture("1200x2000x24", LanguageOf(GetParam())) {}
};

// A fresh install's first board shows the hand over the solver's mirror; a press on that mirror
// ends it, and it never shows again (Retry builds the board again without it).
TEST_P(FirstBoardGuideWindow, ShowsOnAFreshInstallsFirstBoardUntilTheFirstPress) {
  const Look look = GetParam();
  Kemb::KEMBLocalization::reset();
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);  // after the platform
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  auto world = std::make_unique<engine::World>();
  world->setDispatcher(&platform.platform().dispatcher());
  game::RegisterScenes(*world, game::GameContent::FromSettings(boards, platform.platform().settings()));
  world->LoadSceneNow(game::kSceneMenu);
  app::FrontendOptions fo;
  fo.windowWidth = look.width;
  fo.windowHeight = look.height;
  fo.fixedStep = true;
  fo.maxFps = 0;
  fo.maxFrames = 2000;
  // Filled in after the script is built and before run(), as in the test above.
  std::function<void()> driver;
  fo.beforeFrame = [&](engine::World&) { driver(); };
  app::DesktopFrontend frontend(*world, fo);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;
  const apptest::WindowDriver window(frontend);
  auto press = [&](const std::string& name) {
    const engine::Rect r = world->Find(name)->GetComponent<engine::UIButton>()->rect;
    window.click((r.x + r.w / 2) * 720, (1 - r.y - r.h / 2) * 1280);
    return true;
  };
  auto drawnAt = [&](engine::Vec3 p) {
    const engine::Vec3 s = engine::Camera::main(*world)->WorldToScreenPoint(p);
    return std::pair<float, float>{s.x, 1280 - s.y};
  };
  // Looked up anew at each use because Retry builds the board again; null while the scene has no
  // guide.
  auto guide = [&] { return world->FindObjectOfType<game::FirstBoardGuide>(); };
  const char* keep = std::getenv("MS_SHOTS_DIR");
  const std::filesystem::path shots = keep && *keep ? std::filesystem::path(keep) : out.path();
  std::filesystem::create_directories(shots);
  std::ostringstream tag;
  tag << look;
  const auto guideShot = shots / ("guide-" + tag.str() + ".bmp");

  std::vector<std::pair<const char*, std::function<bool()>>> script;
  size_t at = 0;
  long wait = 0;
  auto waitFrames = [&](long n) { return [&wait, n] { return ++wait >= n ? (wait = 0, true) : false; }; };
  script.push_back({"menu settles", waitFrames(20)});
  script.push_back({"Start", [&] { return press(game::names::kStartButton); }});
  // Waits for the guide to be showing as well as for the scene, since the next steps photograph it
  // and ask for its target.
  script.push_back({"first board", [&] {
                      return world->activeScene() == game::kSceneGame && guide() && guide()->showing();
                    }});
  script.push_back({"guide pulses", waitFrames(30)});
  script.push_back({"shot", [&] {
                      frontend.requestScreenshot(guideShot);
                      return true;
                    }});
  script.push_back({"written", waitFrames(3)});
  script.push_back({"the hand shows over the mirror", [&] {
                      Picture p(guideShot);
                      EXPECT_TRUE(p.ok());
                      if (p.ok()) {
                        // The fingertip lies on the mirror's cell, the palm a little below it.
                        const engine::Vec3 t = guide()->target();
                        // The sampled point is 0.2 to the right of the target, 0.7 towards the
                        // viewer's lower edge (-z) and at height 1.3, where the palm is drawn.
                        const auto [x, y] = drawnAt({t.x + 0.2f, 1.3f, t.z - 0.7f});
                        const apptest::Rgb c = p.at(x, y);
                        EXPECT_GT(c.r, 180);
                        // Brightness alone would accept a light grey: 200, 200, 200 passes the
                        // first check but fails this one, which wants red to lead blue by more
                        // than 30.
                        EXPECT_GT(c.r, c.b + 30) << "no hand at the mirror";
                      }
                      EXPECT_TRUE(world->Find("GuideText") != nullptr);
                      return true;
                    }});
  script.push_back({"press that mirror", [&] {
                      // The guide names the mirror by index, and the click goes to that mirror's
                      // own tap point, through the window like a player's press.
                      const auto [x, y] = drawnAt(game::BoardPrefab::TapPoint(
                          *world->Find(game::BoardPrefab::MirrorName(guide()->mirror()))));
                      window.click(x, y);
                      return true;
                    }});
  script.push_back({"gone", [&] { return !guide()->showing(); }});
  script.push_back({"gone from the screen", [&] {
                      EXPECT_EQ(world->Find("GuideHand"), nullptr);
                      EXPECT_EQ(world->Find("GuideText"), nullptr);
                      return true;
                    }});
  // The mirror's turn is over before Retry is pressed.
  script.push_back({"turn done", waitFrames(30)});
  script.push_back({"Retry", [&] { return press(game::names::kRestartButton); }});
  script.push_back({"built again", [&] {
                      return world->activeScene() == game::kSceneGame && guide() &&
                             world->Find("GuideText") == nullptr;
                    }});
  script.push_back({"settles", waitFrames(10)});
  // The rebuilt board has a guide object again, as the previous step required; what is checked is
  // that it stays hidden and draws no hand.
  script.push_back({"never again", [&] {
                      EXPECT_FALSE(guide()->showing());
                      EXPECT_EQ(world->Find("GuideHand"), nullptr);
                      return true;
                    }});
  driver = [&] {
    if (at < script.size() && script[at].second())
      ++at;
    if (at == script.size())
      world->RequestQuit();
  };
  frontend.run();
  // Fails when the frame limit ended the run early, and names the step that did not finish.
  ASSERT_EQ(at, script.size()) << "stuck at: " << (at < script.size() ? script[at].first : "");
  world.reset();
  Kemb::KEMBLocalization::reset();
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstBoardGuideWindow,
                         ::testing::Values(Look{432, 768, "en"}, Look{432, 768, "zh"}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                           // The name is made from the row, so a single look can be picked with a
                           // test filter instead of by its index.
                           std::ostringstream os;
                           os << info.param;
                           return os.str();
                         });

// The three sizes scale the canvas by 0.6, about 0.833 and 1.5, so the checks run on both shrunken
// and enlarged pictures.
INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, ReadableBoardWindow,
                         ::testing::Values(Look{432, 768, "en"}, Look{432, 768, "zh"}, Look{600, 1067, "en"},
                                           Look{600, 1067, "zh"}, Look{1080, 1920, "en"},
                                           Look{1080, 1920, "zh"}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                           std::ostringstream os;
                           os << info.param;
                           return os.str();
                         });

}  // namespace
