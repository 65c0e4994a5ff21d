// Whether a screen point lies on the visible overlay (a shown button or panel), where a press
// belongs to the overlay and not to the board beneath it.
#pragma once

#include "engine/Math.h"

namespace engine {
class World;
}

namespace game {

class UiPointer {
 public:
  // True when `screen` (pixels, origin bottom left) lies on an active UI button or panel.
  static bool Over(const engine::World& world, engine::Vec3 screen);
};

}  // namespace game
