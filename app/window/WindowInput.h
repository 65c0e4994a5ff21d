// The window's input: SDL keys, mouse buttons and motion, and touches (mapped through the
// letterbox into the 720x1280 picture) turned into the world's Input. Presses on an ad on screen
// go to the ad: a full-screen ad covers the game (its close button closes it, the rest of it is
// the ad's), a banner's strip belongs to the banner. While a full-screen ad plays the keys are
// the ad's too: Escape (or Back) closes it as its close button does, and no key reaches the
// scene behind it (releases still do, so no key stays held).
#pragma once

#include <SDL.h>

#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {
class World;
}

namespace app {

class AdOverlay;
class WindowRenderer;
struct ShownAd;

class WindowInput {
 public:
  explicit WindowInput(engine::World& world) : world_(world) {}

  void setAdOverlay(AdOverlay* overlay) { overlay_ = overlay; }
  // Takes one event of the window for the game (keys, pointer, touch; others are left alone);
  // `window` and `renderer` map touches into the picture. The ads on screen are asked of the
  // overlay at each press, so a press right after a close finds the ad gone.
  void handle(const SDL_Event& ev, SDL_Window* window, const WindowRenderer& renderer);

  // The game key of an SDL key, or none.
  static const engine::KeyCode* MapKey(SDL_Keycode k);
  // A point of the picture (y down) in the world's screen pixels (origin bottom left).
  static engine::Vec2 ToWorldScreen(float lx, float ly);

 private:
  std::vector<ShownAd> adsShown() const;
  void keyDown(const SDL_KeyboardEvent& key);
  void pointerDown(float lx, float ly);
  void pointerUp(float lx, float ly);

  engine::World& world_;
  AdOverlay* overlay_ = nullptr;
  bool pressToWorld_ = false;  // the pointer press in progress went to the scene (not an ad)
};

}  // namespace app
