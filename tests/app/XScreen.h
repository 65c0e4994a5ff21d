// The X server's own view of a window, for the window tests: where the window is on the screen,
// its size, and whether its middle shows a picture (not black); and whether a window manager runs.
#pragma once

#include <cstdint>

namespace apptest {

struct ScreenView {
  int x = 0, y = 0, w = 0, h = 0;
  bool centreLit = false;  // the screen's pixel at the window's middle is not black
};

// The SDL window `sdlWindowId` as the X server shows it.
ScreenView LookAtWindow(uint32_t sdlWindowId);
// Waits (at most `seconds`) until a window manager names itself on the root window of DISPLAY.
bool WaitForWindowManager(int seconds);

}  // namespace apptest
