// The window itself and its state: opened at the largest portrait size that fits the display's
// usable area with the window manager's frame (or at the size the player left it at, made to fit),
// fullscreen on and off, and the windowed size and mode remembered in a file between runs
// (WindowState). The frame is known only once the window is mapped: the size is then corrected
// to fit with it. Without a window manager (nothing honours a fullscreen request) fullscreen is a
// borderless window of the display's size, and back.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <string>

#include "app/window/WindowState.h"

namespace app {

class WindowPlacement {
 public:
  // `width` x `height`: a size asked for (0: fit the display or take the remembered one);
  // `stateFile`: where the size and mode are remembered (empty: nowhere).
  WindowPlacement(int width, int height, std::filesystem::path stateFile);
  // Remembers the size and mode, and closes the window.
  ~WindowPlacement();
  WindowPlacement(const WindowPlacement&) = delete;
  WindowPlacement& operator=(const WindowPlacement&) = delete;

  // Opens the window, shown (fullscreen when it was left so); on failure `error` says why.
  bool open(std::string* error);
  SDL_Window* sdl() const { return window_; }
  uint32_t id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

  // Fullscreen on or off (F11); answers whether the mode changed.
  bool setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // Follows the window's events (the windowed size the player sets).
  void windowEvent(const SDL_WindowEvent& ev);
  // The window's size in screen pixels.
  void size(int* w, int* h) const;
  // A window manager runs (known once open).
  bool windowManager() const { return windowManager_; }

 private:
  int askedW_, askedH_;
  std::filesystem::path stateFile_;
  SDL_Window* window_ = nullptr;
  bool fullscreen_ = false;
  bool windowManager_ = true;
  WindowGeometry windowed_;            // the last windowed size
  int windowedX_ = 0, windowedY_ = 0;  // and where it was, while fullscreen
  // The window's size and place within `usable` with a frame of these sides.
  void fit(const SDL_Rect& usable, int top, int left, int bottom, int right);
};

}  // namespace app
