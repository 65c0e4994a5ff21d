// Line breaking for labels that must stay inside their box (toasts): the text is broken into
// lines no wider than the box by a width estimate per character (on the safe side for the
// game's sans-serif faces), at spaces where it can, inside a long word (an address) after a
// "/", ".", "?", "&", "=" or "-" where it must, and between any two Chinese characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

class TextWrap {
 public:
  // Canvas aspect the sizes are measured on: a text's font size is a fraction of the canvas
  // height, a box's width a fraction of the canvas width.
  static constexpr float kCanvasAspect = 720.0f / 1280.0f;
  // Height of a line in font sizes.
  static constexpr float kLineSkip = 1.3f;

  // Estimated width of `text`, in font sizes (em).
  static float Width(std::string_view text);
  // `text` broken into lines at most `boxWidth` wide (canvas widths) at `fontSize` (canvas
  // heights); the text's own line breaks are kept.
  static std::vector<std::string> Lines(std::string_view text, float boxWidth, float fontSize);
  // The font size, at most `fontSize`, at which `text` fits on one line `boxWidth` wide.
  static float FitSize(std::string_view text, float boxWidth, float fontSize);
  // The lines joined by line breaks.
  static std::string Wrap(std::string_view text, float boxWidth, float fontSize);
};

}  // namespace game
