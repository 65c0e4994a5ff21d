// The window on a 1366x768 screen under a virtual X server, without a window manager and with
// one (openbox): the first size is the largest portrait size whose frame fits the screen (the
// frame measured once the window is mapped), and F11 shows the game over the whole display and
// F11 again brings the window back, both seen in the X server's own picture of the screen.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <ostream>

#include "app/window/DesktopFrontend.h"
#include "app/window/WindowState.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/PlayerSettings.h"
#include "tests/app/WindowDriver.h"
#include "tests/app/WindowFixture.h"
#include "tests/app/XScreen.h"
#include "tests/support/TestPlatform.h"

extern char** environ;

namespace {

constexpr int kScreenW = 1366, kScreenH = 768;

// A window manager on the test's display, stopped at the end.
class WindowManager {
 public:
  WindowManager() {
    std::string prog = "openbox";
    char* argv[] = {prog.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "openbox", &fa, nullptr, argv, environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~WindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return pid_ > 0 && apptest::WaitForWindowManager(10); }

 private:
  pid_t pid_ = -1;
};

struct PlacementCase {
  const char* name;
  bool windowManager;
};

std::ostream& operator<<(std::ostream& os, const PlacementCase& c) {
  return os << c.name;
}

// A screen of kScreenW x kScreenH, with or without a window manager.
class WindowPlacement : public ::testing::WithParamInterface<PlacementCase>, public apptest::WindowFixture {
 protected:
  WindowPlacement() : WindowFixture(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24") {}
};

TEST_P(WindowPlacement, TheFirstSizeFitsWithItsFrameAndF11ShowsTheGameOverTheDisplayAndBack) {
  std::unique_ptr<WindowManager> wm;
  if (GetParam().windowManager) {
    wm = std::make_unique<WindowManager>();
    if (!wm->ready())
      GTEST_SKIP() << "openbox is not available";
  }
  engine::World world;
  auto* cam = world.CreateObject("Camera")->AddComponent<engine::Camera>();
  cam->background = {0.2f, 0.4f, 0.6f, 1};  // a lit picture, unlike the black of a failed mode

  app::FrontendOptions fo;
  fo.windowStateFile = platform.dataDir() / "window.txt";
  fo.maxFps = 60;
  fo.maxFrames = 60 * 20;  // a bound: each step waits for what it needs, at most 5 s
  std::unique_ptr<app::DesktopFrontend> frontend;
  apptest::ScreenView windowed, full, back;
  int step = 0;
  auto deadline = std::chrono::steady_clock::now();
  auto waitFor = [&](bool done) {
    if (done || std::chrono::steady_clock::now() > deadline) {
      ++step;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    }
  };
  fo.beforeFrame = [&](engine::World& w) {
    const apptest::ScreenView now = apptest::LookAtWindow(frontend->windowId());
    switch (step) {
      case 0:
        waitFor(now.centreLit);
        windowed = now;
        break;
      case 1:
        apptest::WindowDriver(*frontend).key(SDLK_F11);
        ++step;
        break;
      case 2:
        waitFor(now.w == kScreenW && now.h == kScreenH && now.centreLit);
        full = now;
        break;
      case 3:
        apptest::WindowDriver(*frontend).key(SDLK_F11);
        ++step;
        break;
      case 4:
        waitFor(now.w == windowed.w && now.h == windowed.h && now.centreLit);
        back = now;
        break;
      default:
        w.RequestQuit();
    }
  };
  frontend = std::make_unique<app::DesktopFrontend>(world, fo);
  std::string error;
  ASSERT_TRUE(frontend->open(&error)) << error;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);

  // The first size, with the frame the window manager drew (none without one).
  SDL_Window* window = SDL_GetWindowFromID(frontend->windowId());
  int top = 0, left = 0, bottom = 0, right = 0;
  if (GetParam().windowManager) {
    ASSERT_EQ(SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right), 0);
    EXPECT_GT(top, 0) << "a title bar";
  }
  const apptest::ScreenView first = apptest::LookAtWindow(frontend->windowId());
  EXPECT_GE(first.y - top, 0) << "the title bar is on the screen";
  EXPECT_LE(first.y + first.h + bottom, kScreenH) << "the frame's foot is on the screen";
  EXPECT_GE(first.x - left, 0);
  EXPECT_LE(first.x + first.w + right, kScreenW);
  const app::WindowGeometry largest =
      app::WindowState::FitPortrait(kScreenW - left - right, kScreenH - top - bottom);
  EXPECT_EQ(first.w, largest.width) << "the largest portrait size that fits";
  EXPECT_EQ(first.h, largest.height);

  frontend->run();
  EXPECT_GE(step, 5) << "stuck at step " << step;
  EXPECT_TRUE(windowed.centreLit) << "the windowed game is drawn";
  EXPECT_EQ(full.w, kScreenW) << "F11: the whole display";
  EXPECT_EQ(full.h, kScreenH);
  EXPECT_TRUE(full.centreLit) << "F11 shows the game, not a black screen";
  EXPECT_EQ(back.w, windowed.w) << "F11 again: the window as it was";
  EXPECT_EQ(back.h, windowed.h);
  EXPECT_TRUE(back.centreLit);
  frontend.reset();
}

// The settings panel's sound and fullscreen choices reach the window while it runs, and F11 is
// written back to the settings, so the two never disagree.
class WindowSettings : public apptest::WindowFixture {};

TEST_F(WindowSettings, SoundVolumeAndFullscreenApplyLiveAndF11IsKeptInTheSettings) {
  engine::World world;
  game::PlayerSettings::setSoundOn(true);
  game::PlayerSettings::setVolume(80);
  app::FrontendOptions fo;
  fo.windowWidth = 360;
  fo.windowHeight = 640;
  fo.fixedStep = true;
  fo.maxFps = 0;
  fo.maxFrames = 2000;  // a bound: each step waits for what it needs
  std::unique_ptr<app::DesktopFrontend> frontend;
  int step = 0;
  bool startedLoud = false, mutedLive = false, quieter = false, fullLive = false, f11Stored = false;
  fo.beforeFrame = [&](engine::World& w) {
    switch (step) {
      case 0:
        startedLoud = !frontend->soundMuted() && frontend->soundVolume() > 0.79f;
        game::PlayerSettings::setSoundOn(false);
        game::PlayerSettings::setVolume(30);
        game::PlayerSettings::setFullscreen(true);
        ++step;
        break;
      case 1:  // applied before the next frame
        mutedLive = frontend->soundMuted();
        quieter = std::abs(frontend->soundVolume() - 0.3f) < 0.01f;
        fullLive = frontend->fullscreen();
        apptest::WindowDriver(*frontend).key(SDLK_F11);
        ++step;
        break;
      case 2:
        if (!frontend->fullscreen()) {
          f11Stored = !game::PlayerSettings::fullscreen();
          ++step;
        }
        break;
      default:
        w.RequestQuit();
    }
  };
  frontend = std::make_unique<app::DesktopFrontend>(world, fo);
  std::string error;
  ASSERT_TRUE(frontend->open(&error)) << error;
  frontend->run();
  EXPECT_GE(step, 3) << "stuck at step " << step;
  EXPECT_TRUE(startedLoud) << "sound on at 80 at start";
  EXPECT_TRUE(mutedLive);
  EXPECT_TRUE(quieter);
  EXPECT_TRUE(fullLive);
  EXPECT_TRUE(f11Stored) << "F11 back to a window: the settings say windowed";
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacement,
                         ::testing::Values(PlacementCase{"NoWindowManager", false},
                                           PlacementCase{"Openbox", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
