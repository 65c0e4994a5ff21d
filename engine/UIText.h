// A text element of the screen overlay, placed in normalised canvas units.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

class UIText : public Component {
 public:
  std::string text;
  Rect rect{};
  float fontSize = 0.04f;  // glyph height as a fraction of the canvas height
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
};

}  // namespace engine
