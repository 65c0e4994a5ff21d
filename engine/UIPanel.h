// A filled rectangle of the screen overlay (backgrounds, win panel); hidden with its object.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class UIPanel : public Component {
 public:
  Rect rect{};
  Color color{0, 0, 0, 0.6f};
  int order = 0;              // higher draws above lower
  bool raycastTarget = true;  // a press on it belongs to the overlay (false: it lets presses through)
};

}  // namespace engine
