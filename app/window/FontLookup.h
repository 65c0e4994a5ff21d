// Finds the font the window draws its texts with through fontconfig: a sans-serif face that
// carries both Latin and Chinese glyphs, so either language of the string files shows.
#pragma once

#include <string>

namespace app {

class FontLookup {
 public:
  // Path of the best installed face for the texts, or empty when fontconfig finds none.
  static std::string TextFont();
};

}  // namespace app
