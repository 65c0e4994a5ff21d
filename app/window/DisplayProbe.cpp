// Display detection through SDL's video drivers.
#include "app/window/DisplayProbe.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

namespace app {

namespace {

std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// SDL's error of starting one named driver (SDL_Init does not keep it when it falls back).
std::string DriverError(const char* driver) {
  std::string why;
  if (SDL_VideoInit(driver) != 0)
    why = SDL_GetError();
  else
    SDL_VideoQuit();
  return why;
}

}  // namespace

DisplayProbe ProbeDisplay() {
  DisplayProbe probe;
  const std::string x11 = EnvText("DISPLAY");
  const std::string wayland = EnvText("WAYLAND_DISPLAY");
  const std::string asked = EnvText("SDL_VIDEODRIVER");
  if (x11.empty() && wayland.empty() && asked.empty()) {
    probe.reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return probe;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    probe.reason = std::string("SDL could not start video: ") + SDL_GetError();
    return probe;
  }
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string driver = current ? current : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (driver != "offscreen" && driver != "dummy" && !driver.empty()) {
    probe.available = true;
    return probe;
  }
  // Started, but on a driver without a screen: say what the real drivers answered.
  probe.reason = "SDL found no display server and fell back to its " + driver + " video driver";
  std::string details;
  if (!x11.empty()) {
    std::string e = DriverError("x11");
    details += "DISPLAY=" + x11 + (e.empty() ? "" : ": " + e);
  }
  if (!wayland.empty()) {
    std::string e = DriverError("wayland");
    details += (details.empty() ? "" : "; ") + ("WAYLAND_DISPLAY=" + wayland) + (e.empty() ? "" : ": " + e);
  }
  if (details.empty() && !asked.empty())
    details = "SDL_VIDEODRIVER=" + asked;
  if (!details.empty())
    probe.reason += " (" + details + ")";
  SDL_Quit();
  return probe;
}

}  // namespace app
