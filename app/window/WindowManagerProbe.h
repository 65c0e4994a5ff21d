// Whether a window manager runs for a window: on X11 the root window names one
// (_NET_SUPPORTING_WM_CHECK); elsewhere (Wayland, other systems) the compositor always is one.
// Without one, nothing honours a fullscreen request or draws a frame round the window.
#pragma once

#include <SDL.h>

namespace app {

class WindowManagerProbe {
 public:
  static bool Present(SDL_Window* window);
};

}  // namespace app
