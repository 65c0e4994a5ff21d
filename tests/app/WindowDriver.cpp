// Window events and screenshot colours for the window tests.
#include "tests/app/WindowDriver.h"

#include <algorithm>

namespace apptest {

// Turns points of the 720x1280 picture into window pixels and queues the SDL events a mouse,
// finger or keyboard would send there, and reads single colours back from a surface. Each press is
// queued as a pair, down before up, and nothing reacts until the frontend's loop takes the events.
Rgb PixelAt(const SDL_Surface* s, int x, int y) {
  SDL_Surface* c = SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(s), SDL_PIXELFORMAT_RGB888, 0);
  // The pitch is in bytes and may exceed the visible row, so it gives the row step in 4-byte
  // pixels.
  const Uint32 px = static_cast<const Uint32*>(c->pixels)[y * (c->pitch / 4) + x];
  Uint8 r, g, b;
  SDL_GetRGB(px, c->format, &r, &g, &b);
  SDL_FreeSurface(c);
  return {r, g, b};
}

std::pair<int, int> WindowDriver::windowPoint(float lx, float ly) const {
  int w = 0, h = 0;
  frontend_.windowSize(&w, &h);
  const float k = std::min(w / 720.0f, h / 1280.0f);
  // In a 600x900 window k is 0.703, the picture is 506.25 wide and each side bar 46.875, so lx 360
  // lands on pixel 300.
  return {static_cast<int>((w - 720 * k) / 2 + lx * k), static_cast<int>((h - 1280 * k) / 2 + ly * k)};
}

void WindowDriver::click(float lx, float ly) const {
  auto [x, y] = windowPoint(lx, ly);
  clickWindow(x, y);
}

void WindowDriver::clickWindow(int x, int y) const {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = frontend_.windowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

void WindowDriver::tap(float lx, float ly) const {
  // Finger coordinates are fractions of the window.
  auto [x, y] = windowPoint(lx, ly);
  int w = 0, h = 0;
  frontend_.windowSize(&w, &h);
  for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.windowID = frontend_.windowId();
    // The half aims at the pixel's centre, so scaling back and truncating gives the same pixel
    // despite rounding.
    e.tfinger.x = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
    e.tfinger.y = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
    SDL_PushEvent(&e);
  }
}

void WindowDriver::key(SDL_Keycode k) const {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = frontend_.windowId();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    SDL_PushEvent(&e);
  }
}

}  // namespace apptest
