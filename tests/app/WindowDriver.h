// Drives the desktop window in tests as a person does: presses and keys arrive as SDL events
// addressed to the window, at a point of the 720x1280 picture (letterboxed inside the window);
// colours read back from a screenshot surface.
#pragma once

#include <SDL.h>

#include <utility>

#include "app/window/DesktopFrontend.h"

namespace apptest {

struct Rgb {
  int r, g, b;
};

// The colour of pixel (x, y) of a surface of any format.
Rgb PixelAt(const SDL_Surface* s, int x, int y);

class WindowDriver {
 public:
  // Used within the test that owns `frontend`; queues events, the frontend's loop takes them.
  explicit WindowDriver(const app::DesktopFrontend& frontend) : frontend_(frontend) {}

  // The window pixel of picture point (lx, ly), y down, with the window's letterboxing.
  std::pair<int, int> windowPoint(float lx, float ly) const;
  // A left-button press and release at picture point (lx, ly).
  void click(float lx, float ly) const;
  // The same at window pixel (x, y).
  void clickWindow(int x, int y) const;
  // A finger down and up at picture point (lx, ly).
  void tap(float lx, float ly) const;
  // A key pressed and released.
  void key(SDL_Keycode k) const;

 private:
  const app::DesktopFrontend& frontend_;
};

}  // namespace apptest
