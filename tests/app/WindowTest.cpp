// The desktop window under a virtual X server: it draws the scene's meshes where the camera
// sees them and the UI where its rectangles say, takes pointer presses onto buttons, and writes
// a screenshot.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/DesktopFrontend.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/World.h"
#include "tests/support/TestPlatform.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace {

// A private Xvfb server for the test, stopped at the end.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int n = 90; n < 110 && pid_ <= 0; ++n) {
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      std::string display = ":" + std::to_string(n);
      std::string prog = "Xvfb";
      std::string screen = "-screen", geom = "0", size = "800x1400x24", nolisten = "-nolisten", tcp = "tcp";
      char* argv[] = {prog.data(), display.data(),  screen.data(), geom.data(),
                      size.data(), nolisten.data(), tcp.data(),    nullptr};
      posix_spawn_file_actions_t fa;
      posix_spawn_file_actions_init(&fa);
      posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv, environ);
      posix_spawn_file_actions_destroy(&fa);
      if (rc != 0)
        return;
      // Wait for its socket to appear.
      for (int i = 0; i < 100; ++i) {
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
          pid_ = pid;
          display_ = display;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (pid_ <= 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    if (pid_ > 0) {
      const char* old = std::getenv("DISPLAY");
      if (old)
        oldDisplay_ = old;
      setenv("DISPLAY", display_.c_str(), 1);
    }
  }
  ~VirtualDisplay() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (oldDisplay_.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
  }
  bool ok() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string oldDisplay_;
};

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(SDL_Surface* s, int x, int y) {
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
  Uint32 px = static_cast<Uint32*>(c->pixels)[y * (c->pitch / 4) + x];
  Uint8 r, g, b;
  SDL_GetRGB(px, c->format, &r, &g, &b);
  SDL_FreeSurface(c);
  return {r, g, b};
}

}  // namespace

TEST(DesktopWindow, DrawsMeshesAndUiWhereTheyAreAndClicksButtons) {
  VirtualDisplay display;
  if (!display.ok())
    GTEST_SKIP() << "Xvfb is not available";
  testsupport::TestPlatform platform;
  testsupport::TempDir out;
#if defined(__SANITIZE_ADDRESS__)
  // The X11 and D-Bus libraries under SDL keep allocations for the life of the process.
  __lsan::ScopedDisabler systemLibraries;
#endif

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
