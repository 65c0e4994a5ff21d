// The par of a board: the fewest mirror presses that win it, as the solver finds them from the
// board as loaded. Worked out once per board per process (a few milliseconds for a shipped
// board) and kept; a board whose search runs past a small budget (a heavy board from outside)
// has no par rather than holding up its start.
#pragma once

#include <optional>

#include "game/Board.h"

namespace game {

class BoardPar {
 public:
  // Search budget of a par: four times what the hardest shipped board needs (12,402 traces), so
  // a heavy board from outside holds up its first start by a fraction of a second at most.
  static constexpr long kMaxTraces = 50'000;

  // The par of `board`, or none when it is unsolvable or over the budget. Main thread.
  static std::optional<int> For(const Board& board);
};

}  // namespace game
