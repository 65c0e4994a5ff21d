// Opening, sizing and remembering the window.
#include "app/window/WindowPlacement.h"

#include <vector>

#include "app/window/WindowIcon.h"
#include "engine/Log.h"

namespace app {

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
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
    top = 32;  // a usual title bar, when the window manager does not say
    left = right = bottom = 2;
  }
  const int fitW = usable.w - left - right, fitH = usable.h - top - bottom;
  WindowGeometry g = WindowState::FitPortrait(fitW, fitH);
  if (askedW_ > 0 && askedH_ > 0)
    g = {askedW_, askedH_, false};
  else if (!stateFile_.empty())
    if (auto stored = WindowState::Load(stateFile_))
      g = WindowState::Clamp(*stored, fitW, fitH);
  windowed_ = {g.width, g.height, false};
  SDL_SetWindowSize(window_, g.width, g.height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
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
  if (g.fullscreen)
    setFullscreen(true);
  return true;
}

bool WindowPlacement::setFullscreen(bool on) {
  if (!window_ || on == fullscreen_)
    return false;
  if (on) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    windowed_ = {w, h, false};
  }
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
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
