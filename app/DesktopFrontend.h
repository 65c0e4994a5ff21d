// The desktop window: an SDL2 window that feeds pointer and keys into the world, steps it with
// the real frame time and draws what its renderer components describe (meshes seen from the
// top-down camera, lines, UI panels, buttons and texts, ad overlays), with simple synthesized
// sounds for audio sources.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace app {

class AdOverlay;
struct ShownAd;

struct FrontendOptions {
  int windowWidth = 540;
  int windowHeight = 960;
  long maxFrames = -1;                   // stop after this many frames (-1: until quit)
  std::filesystem::path screenshotPath;  // BMP written at screenshotFrame, or at the end
  long screenshotFrame = -1;
  std::function<bool()> shouldStop;                 // checked after every frame
  std::function<void(engine::World&)> beforeFrame;  // e.g. an autoplay driver
  bool fixedStep = false;                           // step 0.02 s per frame instead of real time
};

class DesktopFrontend {
 public:
  // True when a display can be opened (DISPLAY or WAYLAND_DISPLAY set and SDL video starts).
  static bool DisplayAvailable();

  DesktopFrontend(engine::World& world, FrontendOptions options);
  ~DesktopFrontend();
  DesktopFrontend(const DesktopFrontend&) = delete;
  DesktopFrontend& operator=(const DesktopFrontend&) = delete;

  // Opens the window; on failure `error` says why.
  bool open(std::string* error);
  void setAdOverlay(AdOverlay* overlay) { overlay_ = overlay; }
  // Runs frames until the world asks to quit, the window closes or a stop condition holds;
  // answers the number of frames run.
  long run();
  // Writes the current frame to a BMP file.
  bool saveScreenshot(const std::filesystem::path& file);

 private:
  void draw(engine::World& world);
  void drawAds(const std::vector<ShownAd>& ads);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  engine::World& world_;
  FrontendOptions options_;
  AdOverlay* overlay_ = nullptr;
};

}  // namespace app
