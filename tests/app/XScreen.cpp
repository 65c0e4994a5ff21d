// Xlib queries for the window tests.
#include "tests/app/XScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace apptest {

// Asks the X server what the screen holds, instead of trusting SDL. LookAtWindow borrows SDL's
// connection and window handle, and returns a zeroed view when SDL is not running on X11.
// WaitForWindowManager opens its own connection and polls until a deadline.
ScreenView LookAtWindow(uint32_t sdlWindowId) {
  ScreenView v;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(SDL_GetWindowFromID(sdlWindowId), &info) || info.subsystem != SDL_SYSWM_X11)
    return v;
  Display* d = info.info.x11.display;
  XSync(d, False);
  XWindowAttributes a{};
  XGetWindowAttributes(d, info.info.x11.window, &a);
  Window child = 0;
  XTranslateCoordinates(d, info.info.x11.window, DefaultRootWindow(d), 0, 0, &v.x, &v.y, &child);
  v.w = a.width;
  v.h = a.height;
  // Reading from the root window gives what the screen shows there, whatever covers the window
  // included. A 480 by 854 window at 100,50 is sampled at 340,477.
  if (XImage* img =
          XGetImage(d, DefaultRootWindow(d), v.x + v.w / 2, v.y + v.h / 2, 1, 1, AllPlanes, ZPixmap)) {
    v.centreLit = XGetPixel(img, 0, 0) != 0;
    XDestroyImage(img);
  }
  return v;
}

bool WaitForWindowManager(int seconds) {
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    return false;
  bool found = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!found && std::chrono::steady_clock::now() < until) {
    // True means the atom is not created here: None comes back until some client has made it.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    found = check != None &&
            XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                               &after, &data) == Success &&
            items == 1;
    if (data)
      XFree(data);
    if (!found)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(d);
  return found;
}

}  // namespace apptest
