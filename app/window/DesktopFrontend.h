// The desktop window: an SDL2 window that feeds pointer, touch and keys into the world, steps it
// with the real frame time and draws what its renderer components describe (meshes seen from
// the top-down camera, lines, UI panels, buttons and texts, ad overlays), with synthesized
// sounds for audio sources. It ties the window's parts: WindowPlacement (the window, its size and
// mode), WindowInput (events to the world), WindowRenderer (drawing), WindowAudio (sound) and
// FramePacer (frame time, limiter, idle).
//
// The window opens at the largest portrait size that fits the display (or the size the player
// left it at), letterboxes when resized, and toggles fullscreen with F11 or Alt+Enter. A frame
// limiter holds it at 60 frames a second whether or not the display syncs, and a frame whose
// picture would be the same as the last one is not drawn: an idle window costs almost nothing.
#pragma once

#include <cstdint>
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

// The desktop entry's id (dist/<id>.desktop), also the AppStream id and the window's class.
inline constexpr const char* kDesktopId = "com.dorvask.mirrorshot";

struct FrontendOptions {
  int windowWidth = 0;  // 0: fit the display (or the remembered size)
  int windowHeight = 0;
  std::filesystem::path windowStateFile;  // where the size and mode are remembered (empty: nowhere)
  long maxFrames = -1;                    // stop after this many frames (-1: until quit)
  std::filesystem::path screenshotPath;   // PNG (.png) or BMP written at screenshotFrame, or at the end
  long screenshotFrame = -1;
  std::function<bool()> shouldStop;                 // checked after every frame
  std::function<void(engine::World&)> beforeFrame;  // e.g. an autoplay driver
  bool fixedStep = false;                           // step 0.02 s per frame instead of real time
  int maxFps = 60;                                  // frame limiter (0: none, for tests)
  // F2 shows these lines over the game and hides them again (the ad mediation status panel).
  std::function<std::vector<std::string>()> adStatus;
};

class DesktopFrontend {
 public:
  // True when a display can be opened (DISPLAY or WAYLAND_DISPLAY set and SDL video starts).
  static bool DisplayAvailable();

  DesktopFrontend(engine::World& world, FrontendOptions options);
  // Remembers the window's size and mode.
  ~DesktopFrontend();
  DesktopFrontend(const DesktopFrontend&) = delete;
  DesktopFrontend& operator=(const DesktopFrontend&) = delete;

  // Opens the window; on failure `error` says why.
  bool open(std::string* error);
  void setAdOverlay(AdOverlay* overlay);
  // Runs frames until the world asks to quit, the window closes or a stop condition holds;
  // answers the number of frames run.
  long run();
  // Writes the frame just drawn to a file, PNG for a .png name, else BMP (call it from inside a
  // frame's drawing, or use requestScreenshot).
  bool saveScreenshot(const std::filesystem::path& file);
  // Draws the next frame (even if it looks like the last one) and writes it as saveScreenshot does.
  void requestScreenshot(const std::filesystem::path& file);
  // A screenshot of this window could not be written (the error line said why).
  bool screenshotFailed() const;
  // The SDL id of the window (for events addressed to it).
  uint32_t windowId() const;
  // Frames stepped and frames drawn so far (the rest were the same picture as before).
  long framesRun() const;
  long framesDrawn() const;
  // Fullscreen on or off (as F11 does).
  void setFullscreen(bool on);
  bool fullscreen() const;
  // The window's size in screen pixels.
  void windowSize(int* w, int* h) const;
  // The sound as the player's settings set it: muted, and the volume from 0 to 1.
  bool soundMuted() const;
  float soundVolume() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  engine::World& world_;
  FrontendOptions options_;
};

}  // namespace app
