// Opening, sizing and remembering the window.
#include "app/window/WindowPlacement.h"

#include <algorithm>
#include <vector>

#include "app/window/WindowIcon.h"
#include "app/window/WindowManagerProbe.h"
#include "engine/Log.h"

namespace app {

namespace {

// The sides of the frame a window manager put round the mapped window; it says so a moment after
// mapping (waited for at most half a second). False when it does not say.
bool FrameOf(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
  const Uint32 until = SDL_GetTicks() + 500;
  for (;;) {
    SDL_PumpEvents();  // the window manager's answer arrives as a property change
    if (SDL_GetWindowBordersSize(window, top, left, bottom, right) == 0 &&
        *top + *left + *bottom + *right > 0)
      return true;
    if (SDL_TICKS_PASSED(SDL_GetTicks(), until))
      return false;
    SDL_Delay(10);
  }
}

}  // namespace

WindowPlacement::WindowPlacement(int width, int height, std::filesystem::path stateFile)
    : askedW_(width), askedH_(height), stateFile_(std::move(stateFile)) {}

WindowPlacement::~WindowPlacement() {
  if (window_ && !stateFile_.empty() && windowed_.width > 0) {
    WindowGeometry g = windowed_;
    g.fullscreen = fullscreen_;
    if (!WindowState::Save(stateFile_, g))
      engine::Log::get().warning("Window size could not be remembered in " + stateFile_.string());
  }
  if (window_)
    SDL_DestroyWindow(window_);
}

bool WindowPlacement::open(std::string* error) {
  // The largest portrait size that fits the display's usable area with the window's frame, or
  // the size the player left the window at (made to fit this display).
  SDL_Rect usable{0, 0, 1280, 800};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
    SDL_GetDisplayBounds(0, &usable);
  window_ = SDL_CreateWindow("Mirrorshot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 360, 640,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    if (error)
      *error = std::string("SDL could not open a window: ") + SDL_GetError();
    return false;
  }
  // Before the window is mapped the window manager has not framed it: a usual frame until then.
  fit(usable, 32, 2, 2, 2);
  SDL_SetWindowMinimumSize(window_, WindowState::kMinSide, WindowState::kMinSide * 16 / 9);
  {
    std::vector<uint32_t> icon = WindowIcon::Pixels();
    if (SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), WindowIcon::kSize, WindowIcon::kSize, 32,
                                               WindowIcon::kSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
      SDL_SetWindowIcon(window_, s);
      SDL_FreeSurface(s);
    }
  }
  SDL_ShowWindow(window_);
  windowManager_ = WindowManagerProbe::Present(window_);
  // Mapped: the frame is known (none without a window manager); fit again with it.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!windowManager_)
    fit(usable, 0, 0, 0, 0);
  else if (FrameOf(window_, &top, &left, &bottom, &right))
    fit(usable, top, left, bottom, right);
  if (askedW_ <= 0 && !stateFile_.empty())
    if (auto stored = WindowState::Load(stateFile_); stored && stored->fullscreen)
      setFullscreen(true);
  return true;
}

void WindowPlacement::fit(const SDL_Rect& usable, int top, int left, int bottom, int right) {
  const int fitW = usable.w - left - right, fitH = usable.h - top - bottom;
  WindowGeometry g = WindowState::FitPortrait(fitW, fitH);
  if (askedW_ > 0 && askedH_ > 0)
    g = {askedW_, askedH_, false};
  else if (!stateFile_.empty())
    if (auto stored = WindowState::Load(stateFile_))
      g = WindowState::Clamp(*stored, fitW, fitH);
  windowed_ = {g.width, g.height, false};
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w != g.width || h != g.height)
    SDL_SetWindowSize(window_, g.width, g.height);
  if (askedW_ > 0 && askedH_ > 0) {
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return;
  }
  // The frame and all within the usable area, in its middle (the position is the inside's).
  SDL_SetWindowPosition(window_, usable.x + left + std::max(0, (fitW - g.width) / 2),
                        usable.y + top + std::max(0, (fitH - g.height) / 2));
}

bool WindowPlacement::setFullscreen(bool on) {
  if (!window_ || on == fullscreen_)
    return false;
  if (on) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    windowed_ = {w, h, false};
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
  }
  if (windowManager_) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
      fullscreen_ = on;
    return true;
  }
  // No window manager: nothing would honour a fullscreen request (the window would stay as it
  // is and show nothing). A borderless window of the display's size instead, and back.
  if (on) {
    SDL_Rect display{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0)
      return false;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
    SDL_RaiseWindow(window_);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  }
  fullscreen_ = on;
  return true;
}

void WindowPlacement::windowEvent(const SDL_WindowEvent& ev) {
  if (ev.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullscreen_ &&
      !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
    windowed_ = {ev.data1, ev.data2, false};
}

void WindowPlacement::size(int* w, int* h) const {
  SDL_GetWindowSize(window_, w, h);
}

}  // namespace app
