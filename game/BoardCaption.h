// The line under the level label: the board's name in the language shown and, where the board
// sets a length budget for the aim line, "Shot length N" (the line stops there).
#pragma once

#include <string>

#include "engine/Component.h"

namespace game {

struct Board;

class BoardCaption : public engine::Component {
 public:
  // Fills the text of this object's UIText from the board the level manager built.
  void Start() override;
  // The caption of `board` in the language shown.
  static std::string For(const Board& board);
};

}  // namespace game
