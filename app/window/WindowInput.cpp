// SDL events to the world's Input, and presses to the ads on screen.
#include "app/window/WindowInput.h"

#include "app/window/AdOverlay.h"
#include "app/window/LogicalScreen.h"
#include "app/window/WindowRenderer.h"
#include "engine/World.h"

namespace app {

const engine::KeyCode* WindowInput::MapKey(SDL_Keycode k) {
  static const engine::KeyCode esc = engine::KeyCode::Escape, space = engine::KeyCode::Space,
                               ret = engine::KeyCode::Return, back = engine::KeyCode::Backspace;
  static const engine::KeyCode up = engine::KeyCode::Up, down = engine::KeyCode::Down,
                               left = engine::KeyCode::Left, right = engine::KeyCode::Right;
  static const engine::KeyCode undo = engine::KeyCode::Z, ctrl = engine::KeyCode::Control;
  switch (k) {
    case SDLK_UP:
      return &up;
    case SDLK_DOWN:
      return &down;
    case SDLK_LEFT:
      return &left;
    case SDLK_RIGHT:
      return &right;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return &esc;
    case SDLK_SPACE:
      return &space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return &ret;
    case SDLK_BACKSPACE:
      return &back;
    case SDLK_z:
      return &undo;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return &ctrl;
    default:
      return nullptr;
  }
}

engine::Vec2 WindowInput::ToWorldScreen(float lx, float ly) {
  return {lx, static_cast<float>(kLogicalH) - ly};
}

std::vector<ShownAd> WindowInput::adsShown() const {
  return overlay_ ? overlay_->showing() : std::vector<ShownAd>{};
}

void WindowInput::handle(const SDL_Event& ev, SDL_Window* window, const WindowRenderer& renderer) {
  switch (ev.type) {
    case SDL_KEYDOWN:
      keyDown(ev.key);
      break;
    case SDL_KEYUP:
      if (auto* k = MapKey(ev.key.keysym.sym))
        world_.input().setKey(*k, false);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
        pointerDown(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
        pointerUp(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (ev.motion.which != SDL_TOUCH_MOUSEID)
        world_.input().setPointerPosition(
            ToWorldScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      float lx = 0, ly = 0;  // touch: 0..1 of the window
      renderer.windowToLogical(window, ev.tfinger.x, ev.tfinger.y, &lx, &ly);
      if (ev.type == SDL_FINGERDOWN)
        pointerDown(lx, ly);
      else if (ev.type == SDL_FINGERUP)
        pointerUp(lx, ly);
      else
        world_.input().setPointerPosition(ToWorldScreen(lx, ly));
      break;
    }
    default:
      break;
  }
}

void WindowInput::keyDown(const SDL_KeyboardEvent& key) {
  for (const ShownAd& a : adsShown())
    // An ad whose time is up is closing by itself (its end waits for the next frame): the key is
    // the scene's, or the press would close an ad that is already going and do nothing else.
    if (!a.banner && a.secondsLeft != 0) {
      if (!key.repeat && (key.keysym.sym == SDLK_ESCAPE || key.keysym.sym == SDLK_AC_BACK))
        overlay_->close(a.id);
      return;
    }
  if (auto* k = MapKey(key.keysym.sym))
    world_.input().setKey(*k, true);
}

void WindowInput::pointerDown(float lx, float ly) {
  pressToWorld_ = false;
  if (overlay_) {
    const std::vector<ShownAd> ads = adsShown();
    // A full-screen ad covers the game: its close button closes it, the rest of it is the ad's.
    for (const ShownAd& a : ads)
      if (!a.banner) {
        if (lx > kLogicalW - 140 && ly < 140)
          overlay_->close(a.id);
        else
          overlay_->press(a.id);
        return;
      }
    // A banner's strip belongs to the banner.
    for (const ShownAd& a : ads)
      if (a.banner && (a.top ? ly < kBannerH : ly >= kLogicalH - kBannerH)) {
        overlay_->press(a.id);
        return;
      }
  }
  pressToWorld_ = true;
  world_.input().pushPointerDown(ToWorldScreen(lx, ly));
}

void WindowInput::pointerUp(float lx, float ly) {
  if (pressToWorld_)
    world_.input().pushPointerUp(ToWorldScreen(lx, ly));
  pressToWorld_ = false;
}

}  // namespace app
