// A board's map as text, and the same puzzle seen in a mirror or turned: two boards that one of
// the eight symmetries of the square maps onto each other are the same puzzle.
#pragma once

#include <string>
#include <vector>

#include "game/Board.h"

namespace game {

class BoardSymmetry {
 public:
  // The map rows in the board file's legend (north first).
  static std::vector<std::string> Rows(const Board& board);
  // The board turned a quarter turn clockwise (seen from above): north becomes east.
  static Board Turned(const Board& board);
  // The board seen in a mirror standing north-south: east and west swap.
  static Board Flipped(const Board& board);
  // One text for a puzzle: the least of its eight symmetric maps, with its budgets. Equal texts,
  // same puzzle.
  static std::string CanonicalKey(const Board& board);
};

}  // namespace game
