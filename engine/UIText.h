// A text element of the screen overlay, placed in normalised canvas units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

class UIText : public Component {
 public:
  // Longest part of a label that is laid out and drawn, in bytes and in lines.
  static constexpr std::size_t kMaxDrawnBytes = 1024;
  static constexpr std::size_t kMaxDrawnLines = 24;
  // The part of `text` a renderer lays out: at most kMaxDrawnBytes (cut on a character boundary)
  // and kMaxDrawnLines lines, ending in "…" where it was cut, so an overlong label (a 40 KB
  // localized string) costs a frame no more than a long one.
  static std::string Drawn(std::string_view text);

  std::string text;
  Rect rect{};
  float fontSize = 0.04f;  // glyph height as a fraction of the canvas height
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
};

}  // namespace engine
