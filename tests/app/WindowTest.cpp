// The desktop window under a virtual X server: it draws the scene's meshes where the camera
// sees them and the UI where its rectangles say, takes pointer presses onto buttons, and writes
// a screenshot. Then the whole game in the window, pressed as a player presses (mouse and touch
// events into the window, letterboxed): menu, banner, mirrors, shot, win, About panel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "adclients/AdSimulator.h"
#include "app/window/AdOverlay.h"
#include "app/window/DesktopFrontend.h"
#include "app/window/WindowState.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/BoardPrefab.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "sdk/KEMBRuntime.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/RecordingHost.h"

namespace {

using apptest::PixelAt;
using apptest::Rgb;

}  // namespace

class DesktopWindow : public apptest::WindowFixture {};

TEST_F(DesktopWindow, DrawsMeshesAndUiWhereTheyAreAndClicksButtons) {
  engine::World world;
  engine::GameObject* cam = world.CreateObject("Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 20, 0});
  cam->transform().setRotation(engine::Quat::Euler(90, 0, 0));
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->orthographicSize = 8;
  camera->background = {0, 0, 0, 1};
  // A red box left of the centre (world -x is screen left), a green panel in the top strip.
  engine::GameObject* box = world.CreateObject("Box");
  box->transform().setPosition({-3, 0, 0});
  auto* mesh = box->AddComponent<engine::MeshRenderer>();
  mesh->size = {2, 1, 2};
  mesh->material.color = {1, 0, 0, 1};
  engine::GameObject* panel = world.CreateObject("Panel");
  panel->AddComponent<engine::UIPanel>()->rect = {0, 0.9f, 1, 0.1f};
  panel->GetComponent<engine::UIPanel>()->color = {0, 1, 0, 1};
  int clicks = 0;
  engine::GameObject* button = world.CreateObject("Button");
  auto* b = button->AddComponent<engine::UIButton>();
  b->rect = {0.25f, 0.0f, 0.5f, 0.1f};
  b->color = {0, 0, 1, 1};
  b->AddListener([&] { ++clicks; });

  app::FrontendOptions fo;
  fo.windowWidth = 720;
  fo.windowHeight = 1280;
  fo.maxFrames = 3;
  fo.fixedStep = true;
  long frames = 0;
  fo.beforeFrame = [&](engine::World& w) {
    if (++frames == 2)
      w.input().pushPointerDown({360, 64});  // inside the button (bottom strip)
  };
  auto shot = out.path() / "shot.bmp";
  fo.screenshotPath = shot;
  app::DesktopFrontend frontend(world, fo);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;
  EXPECT_EQ(frontend.run(), 3);
  EXPECT_EQ(clicks, 1);

  SDL_Surface* s = SDL_LoadBMP(shot.c_str());
  ASSERT_NE(s, nullptr) << SDL_GetError();
  // Logical 720x1280 onto the window: sample by fractions of the picture.
  auto at = [&](float fx, float fy) {
    return PixelAt(s, static_cast<int>(fx * static_cast<float>(s->w)),
                   static_cast<int>(fy * static_cast<float>(s->h)));
  };
  // World x = -3 at orthographic size 8 and aspect 720/1280: 0.5 - 3 / (2 * 8 * 0.5625).
  Rgb boxPx = at(0.5f - 3.0f / 9.0f, 0.5f);
  EXPECT_GT(boxPx.r, 150);
  EXPECT_LT(boxPx.g, 80);
  Rgb panelPx = at(0.5f, 0.03f);
  EXPECT_GT(panelPx.g, 150);
  EXPECT_LT(panelPx.r, 80);
  Rgb buttonPx = at(0.5f, 0.95f);
  EXPECT_GT(buttonPx.b, 150);
  Rgb emptyPx = at(0.85f, 0.5f);
  EXPECT_LT(emptyPx.r + emptyPx.g + emptyPx.b, 60);
  SDL_FreeSurface(s);
}

namespace {

// A bottom banner that is always up, and the presses it was given.
class BannerOverlay : public app::AdOverlay {
 public:
  std::vector<app::ShownAd> showing() const override {
    app::ShownAd a;
    a.id = 7;
    a.network = "TopOn";
    a.kind = "Banner";
    a.unitId = "test-banner";
    a.banner = true;
    return {a};
  }
  void close(int) override {}
  void press(int id) override { presses.push_back(id); }
  std::vector<int> presses;
};

// A screenshot read back, sampled in the game's logical 720x1280 pixels (origin top left) through
// the same letterbox as the window.
class Shot {
 public:
  explicit Shot(const std::filesystem::path& file) : s_(SDL_LoadBMP(file.c_str())) {
    if (s_) {
      scale_ = std::min(s_->w / 720.0f, s_->h / 1280.0f);
      ox_ = (static_cast<float>(s_->w) - 720 * scale_) / 2;
      oy_ = (static_cast<float>(s_->h) - 1280 * scale_) / 2;
    }
  }
  ~Shot() {
    if (s_)
      SDL_FreeSurface(s_);
  }
  bool ok() const { return s_ != nullptr; }
  Rgb at(float lx, float ly) const {
    return PixelAt(s_, static_cast<int>(ox_ + lx * scale_), static_cast<int>(oy_ + ly * scale_));
  }
  Rgb atWindow(int x, int y) const { return PixelAt(s_, x, y); }
  int width() const { return s_->w; }

 private:
  SDL_Surface* s_;
  float scale_ = 1, ox_ = 0, oy_ = 0;
};

bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Four mirrors, one of each facing, beside the shooter's column; the shooter aims straight at
// the enemy, so turns of the mirrors do not change the shot.
game::Board WindowBoard() {
  return game::BoardLoader::Parse(
      R"({"title":"window","reflections":10,"max_length":40,"map":["..E..","LF...","7J...",".....","..^.."]})",
      "window.json");
}

}  // namespace

TEST_F(DesktopWindow, AFreshPlayerPlaysTheGameInALetterboxedWindow) {
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);  // after the platform

  auto world = std::make_unique<engine::World>();
  game::RegisterScenes(*world,
                       game::GameContent::FromSettings({WindowBoard()}, platform.platform().settings()));
  world->LoadSceneNow(game::kSceneMenu);

  app::FrontendOptions fo;
  fo.windowWidth = 600;  // wider than 9:16: the picture is letterboxed left and right
  fo.windowHeight = 800;
  fo.windowStateFile = platform.dataDir() / "window.txt";
  fo.fixedStep = true;
  fo.maxFps = 0;
  fo.maxFrames = 3000;
  std::function<void()> driver;
  fo.beforeFrame = [&](engine::World&) { driver(); };
  app::DesktopFrontend frontend(*world, fo);
  BannerOverlay banner;
  frontend.setAdOverlay(&banner);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;

  // Presses arrive as events addressed to the window, in window pixels.
  const apptest::WindowDriver driveWindow(frontend);
  auto click = [&](float lx, float ly) { driveWindow.click(lx, ly); };
  auto tap = [&](float lx, float ly) { driveWindow.tap(lx, ly); };
  auto buttonCentre = [&](const char* name) {
    const auto* b = world->Find(name)->GetComponent<engine::UIButton>();
    return std::pair<float, float>{(b->rect.x + b->rect.w / 2) * 720, (1 - b->rect.y - b->rect.h / 2) * 1280};
  };
  auto pressButton = [&](const char* name) {
    auto [x, y] = buttonCentre(name);
    click(x, y);
  };
  // Where a world point is drawn, in logical pixels from the top.
  auto drawnAt = [&](engine::Vec3 p) {
    const engine::Vec3 s = engine::Camera::main(*world)->WorldToScreenPoint(p);
    return std::pair<float, float>{s.x, 1280 - s.y};
  };
  auto plate = [&](int i) {
    return game::BoardPrefab::Plate(*world->Find(game::BoardPrefab::MirrorName(i)));
  };

  // The player's script, one step at a time; a step answers true when it is done.
  struct Step {
    const char* what;
    std::function<bool()> run;
  };
  std::vector<Step> script;
  size_t at = 0;
  long wait = 0;
  auto waitFrames = [&](long n) { return [&wait, n] { return ++wait >= n ? (wait = 0, true) : false; }; };
  // MS_SHOTS_DIR keeps the screenshots for a look (and for the README's pictures).
  const char* keep = std::getenv("MS_SHOTS_DIR");
  const std::filesystem::path shots = keep && *keep ? std::filesystem::path(keep) : out.path();
  const auto menuShot = shots / "menu.bmp", boardShot = shots / "board.bmp", winShot = shots / "win.bmp",
             aboutShot = shots / "about.bmp";
  long drawnBeforeIdle = 0;
  std::pair<float, float> shooterAt, enemyAt, ringEast;
  std::vector<engine::Quat> before;
  std::vector<std::string> turnFaults;

  script.push_back({"menu settles", waitFrames(40)});
  script.push_back({"menu idles", [&] {
                      drawnBeforeIdle = frontend.framesDrawn();
                      return true;
                    }});
  script.push_back({"menu idle", waitFrames(30)});
  script.push_back({"idle check and menu screenshot", [&] {
                      EXPECT_LE(frontend.framesDrawn() - drawnBeforeIdle, 1) << "an idle menu is not redrawn";
                      frontend.requestScreenshot(menuShot);
                      return true;
                    }});
  script.push_back({"press the banner", [&] {
                      click(360, 1280 - 40);
                      return true;
                    }});
  script.push_back({"banner pressed", waitFrames(3)});
  script.push_back({"start", [&] {
                      EXPECT_EQ(banner.presses, std::vector<int>{7}) << "the banner took the press";
                      EXPECT_EQ(world->activeScene(), game::kSceneMenu) << "nothing beneath it was pressed";
                      pressButton(game::names::kStartButton);
                      return true;
                    }});
  script.push_back(
      {"level up", [&] { return world->activeScene() == game::kSceneGame && ++wait > 20 && !(wait = 0); }});
  // Each mirror, pressed on its drawn centre and then near a corner of its cell: each press turns
  // that mirror alone.
  for (int m = 0; m < 4; ++m)
    for (int spot = 0; spot < 2; ++spot) {
      script.push_back({"press a mirror", [&, m, spot] {
                          before.clear();
                          for (int i = 0; i < 4; ++i)
                            before.push_back(plate(i)->transform().rotation());
                          const engine::GameObject& mirror = *world->Find(game::BoardPrefab::MirrorName(m));
                          auto [x, y] =
                              drawnAt(spot == 0 ? game::BoardPrefab::TapPoint(mirror)
                                                : game::BoardPrefab::CellPoint(mirror, -0.42f, 0.42f));
                          click(x, y);
                          return true;
                        }});
      script.push_back({"mirror turned", [&, m, spot] {
                          if (++wait < 3)
                            return false;
                          for (int i = 0; i < 4; ++i)
                            if (engine::Tween::IsRotating(*plate(i)))
                              return false;
                          wait = 0;
                          for (int i = 0; i < 4; ++i) {
                            const float turned = engine::Angle(before[static_cast<size_t>(i)],
                                                               plate(i)->transform().rotation());
                            if (std::abs(turned - (i == m ? 90.0f : 0.0f)) > 0.5f)
                              turnFaults.push_back("press " + std::to_string(spot) + " on mirror " +
                                                   std::to_string(m) + ": mirror " + std::to_string(i) +
                                                   " turned " + std::to_string(turned));
                          }
                          return true;
                        }});
    }
  script.push_back({"aim", [&] {
                      const auto* gm = game::GameManager::instance.get();
                      return gm && gm->ShootBtn && gm->ShootBtn->activeInHierarchy();
                    }});
  script.push_back({"board screenshot", [&] {
                      shooterAt = drawnAt(world->Find("Shooter")->transform().position());
                      const engine::Vec3 enemy = world->Find("Enemy_0")->transform().position();
                      enemyAt = drawnAt(enemy);
                      ringEast = drawnAt(enemy + engine::Vec3{0.62f, 0, 0});
                      frontend.requestScreenshot(boardShot);
                      return true;
                    }});
  script.push_back({"shoot", [&] {
                      pressButton(game::names::kShootButton);
                      return true;
                    }});
  script.push_back({"win", [&] { return world->Find(game::names::kWinPanel) != nullptr; }});
  script.push_back({"win panel settles", waitFrames(30)});
  script.push_back({"win screenshot, Retry", [&] {
                      frontend.requestScreenshot(winShot);
                      pressButton(game::names::kRestartButton);  // off while the panel shows
                      return true;
                    }});
  script.push_back({"retry ignored", waitFrames(5)});
  script.push_back({"to the menu", [&] {
                      EXPECT_TRUE(world->Find(game::names::kWinPanel)) << "Retry did not reload the board";
                      EXPECT_EQ(platform.platform().prefs().getInt(game::kPrefLevel), 1);
                      pressButton(game::names::kWinMenuButton);
                      return true;
                    }});
  script.push_back(
      {"menu again", [&] { return world->activeScene() == game::kSceneMenu && ++wait > 20 && !(wait = 0); }});
  script.push_back({"About by touch", [&] {
                      auto [x, y] = buttonCentre(game::names::kAboutButton);
                      tap(x, y);
                      return true;
                    }});
  script.push_back(
      {"About opens", [&] { return world->Find(game::names::kAboutPanel) && ++wait > 20 && !(wait = 0); }});
  script.push_back({"About screenshot", [&] {
                      frontend.requestScreenshot(aboutShot);
                      return true;
                    }});
  script.push_back({"fullscreen", [&] {
                      SDL_Event e{};
                      e.type = SDL_KEYDOWN;
                      e.key.windowID = frontend.windowId();
                      e.key.keysym.sym = SDLK_F11;
                      SDL_PushEvent(&e);
                      return true;
                    }});
  script.push_back({"fullscreen on", waitFrames(5)});
  script.push_back({"done", [&] {
                      EXPECT_TRUE(frontend.fullscreen());
                      frontend.setFullscreen(false);
                      world->RequestQuit();
                      return true;
                    }});

  driver = [&] {
    if (at < script.size() && script[at].run())
      ++at;
  };
  frontend.run();
  ASSERT_EQ(at, script.size()) << "stuck at: " << (at < script.size() ? script[at].what : "");
  for (const std::string& fault : turnFaults)
    ADD_FAILURE() << fault;

  // The menu: title colour at the top, every button clear of the banner strip, the banner drawn.
  {
    Shot menu(menuShot);
    ASSERT_TRUE(menu.ok());
    Rgb banner = menu.at(360, 1280 - 20);
    EXPECT_GT(banner.r + banner.g + banner.b, 600) << "the light banner strip at the bottom";
    EXPECT_TRUE(Near(menu.atWindow(10, 400), {0, 0, 0}, 8)) << "letterbox bar beside the picture";
  }
  // The board: the aim line (yellow) runs from the shooter up to the enemy, the lock ring is full.
  {
    Shot board(boardShot);
    ASSERT_TRUE(board.ok());
    for (float f : {0.25f, 0.4f, 0.55f, 0.7f}) {
      const Rgb p = board.at(shooterAt.first + (enemyAt.first - shooterAt.first) * f,
                             shooterAt.second + (enemyAt.second - shooterAt.second) * f);
      EXPECT_TRUE(p.r > 180 && p.g > 150 && p.b < 130)
          << "aim line at " << f << ": " << p.r << "," << p.g << "," << p.b;
    }
    const Rgb ring = board.at(ringEast.first, ringEast.second);
    EXPECT_TRUE(ring.r > 200 && ring.g > 190)
        << "lock ring: " << ring.r << "," << ring.g << "," << ring.b << " at " << ringEast.first << ","
        << ringEast.second << " enemy " << enemyAt.first << "," << enemyAt.second;
    const Rgb enemy = board.at(enemyAt.first, enemyAt.second);
    EXPECT_TRUE(enemy.r > 180 && enemy.g < 110) << "the enemy, red";
  }
  // The win panel: a dark body over the board, its corners filled once (no darker discs).
  {
    Shot win(winShot);
    ASSERT_TRUE(win.ok());
    const Rgb body = win.at(0.11f * 720, 0.5f * 1280);
    EXPECT_LT(body.r + body.g + body.b, 150) << "panel body";
    const float left = 0.08f * 720, top = (1 - 0.7f) * 1280;
    const Rgb corner = win.at(left + 3, top + 20), straight = win.at(left + 40, top + 20);
    EXPECT_TRUE(Near(corner, straight, 3)) << "corner " << corner.r << "," << corner.g << "," << corner.b
                                           << " vs " << straight.r << "," << straight.g << "," << straight.b;
    const Rgb next = win.at(360, (1 - 0.485f) * 1280);
    EXPECT_GT(next.b, 180) << "the Next button";
  }
  // The About panel over the menu: its body hides the Start button, the app name in title colour.
  {
    Shot about(aboutShot);
    ASSERT_TRUE(about.ok());
    const Rgb overStart = about.at(0.27f * 720, (1 - 0.315f) * 1280);
    EXPECT_LT(overStart.b, 100) << "the panel covers the Start button";
    bool title = false;
    for (float x = 0.3f * 720; x < 0.7f * 720 && !title; x += 2) {
      const Rgb p = about.at(x, (1 - 0.765f) * 1280);
      title = p.r > 200 && p.g > 170 && p.b < 160;
    }
    EXPECT_TRUE(title) << "the app name in the title colour";
  }
  driver = nullptr;
}

// A full-screen ad covers the game: a press on its body is the ad's, its close button closes it,
// and the button beneath it is never pressed.
class InterstitialOverlay : public app::AdOverlay {
 public:
  std::vector<app::ShownAd> showing() const override {
    if (closed)
      return {};
    app::ShownAd a;
    a.id = 3;
    a.network = "AdMob";
    a.kind = "Interstitial";
    a.secondsLeft = 5;
    return {a};
  }
  void close(int id) override { closed = id == 3; }
  void press(int id) override { presses.push_back(id); }
  bool closed = false;
  std::vector<int> presses;
};

TEST_F(DesktopWindow, PressesOnAFullScreenAdGoToTheAdNeverToTheSceneBeneath) {
  engine::World world;
  int clicks = 0;
  auto* b = world.CreateObject("Button")->AddComponent<engine::UIButton>();
  b->rect = {0, 0, 1, 1};  // the whole screen
  b->AddListener([&] { ++clicks; });
  app::FrontendOptions fo;
  fo.windowWidth = 360;
  fo.windowHeight = 640;
  fo.maxFps = 0;
  fo.maxFrames = 12;
  fo.fixedStep = true;
  long frame = 0;
  std::function<void(int, int)> click;
  fo.beforeFrame = [&](engine::World&) {
    ++frame;
    if (frame == 2)
      click(180, 320);  // the ad's body
    if (frame == 5)
      click(360 - 20, 20);  // its close button, top right
    if (frame == 8)
      click(180, 320);  // the ad is gone: the button beneath takes it
  };
  app::DesktopFrontend frontend(world, fo);
  const apptest::WindowDriver driveWindow(frontend);
  click = [&](int x, int y) { driveWindow.clickWindow(x, y); };

  InterstitialOverlay ad;
  frontend.setAdOverlay(&ad);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;
  frontend.run();
  EXPECT_EQ(ad.presses, std::vector<int>{3});
  EXPECT_TRUE(ad.closed);
  EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopWindow, ASharePutsTheTextOnTheClipboard) {
  engine::World world;
  app::FrontendOptions fo;
  fo.maxFps = 0;
  fo.maxFrames = 2;
  app::DesktopFrontend frontend(world, fo);
  std::string error;
  ASSERT_TRUE(frontend.open(&error)) << error;
  platform.platform().share().share("Mirrorshot", "Bounce it!");
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "Mirrorshot\nBounce it!");
  SDL_free(clip);
  EXPECT_EQ(platform.platform().share().shareCount(), 1);
  frontend.run();
}

TEST_F(DesktopWindow, TheWindowRemembersItsSizeAndModeBetweenRuns) {
  const auto state = platform.dataDir() / "window.txt";
  engine::World world;
  int firstW = 0, firstH = 0;
  {
    app::FrontendOptions fo;
    fo.windowStateFile = state;
    fo.maxFrames = 2;
    fo.maxFps = 0;
    app::DesktopFrontend frontend(world, fo);
    std::string error;
    ASSERT_TRUE(frontend.open(&error)) << error;
    frontend.windowSize(&firstW, &firstH);
    // The virtual screen is 800x1400: the largest 9:16 window fits inside it.
    EXPECT_LE(firstW, 800);
    EXPECT_LE(firstH, 1400);
    EXPECT_EQ(firstW * 16, firstH * 9);
    frontend.run();
  }
  ASSERT_TRUE(app::WindowState::Load(state));
  ASSERT_TRUE(app::WindowState::Save(state, {360, 640, false}));
  {
    app::FrontendOptions fo;
    fo.windowStateFile = state;
    fo.maxFrames = 2;
    fo.maxFps = 0;
    app::DesktopFrontend frontend(world, fo);
    std::string error;
    ASSERT_TRUE(frontend.open(&error)) << error;
    int w = 0, h = 0;
    frontend.windowSize(&w, &h);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
    frontend.run();
  }
}
