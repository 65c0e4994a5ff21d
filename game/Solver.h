// Finds, for a board, the mirror turns and shots that win it. Each shot is searched over mirror
// orientations with the aim-line rule (only a line that ends on an enemy offers a shot), and
// each candidate is checked by flying a real bullet through a headless copy of the board.
#pragma once

#include <string>
#include <vector>

#include "game/Board.h"

namespace game {

struct Turn {
  int mirror = 0;        // index of the mirror on the board (reading order)
  int quarterTurns = 0;  // presses on it, 1..3
  bool operator==(const Turn&) const = default;
};

struct Shot {
  std::vector<Turn> turns;  // presses before this shot
  int enemy = 0;            // index of the enemy the bullet kills
};

struct Solution {
  std::vector<Shot> shots;
  int totalTurns() const;
};

struct SolveResult {
  bool solved = false;
  Solution solution;
  std::string error;  // why the board could not be solved, naming the board
  long traces = 0;    // aim-line traces run by the search
};

class Solver {
 public:
  struct Options {
    float frameTime = 0.02f;     // frame length used to fly the checking bullets (the fixed frame clock)
    long maxTraces = 2'000'000;  // search budget
  };

  static SolveResult Solve(const Board& board, const Options& options);
  static SolveResult Solve(const Board& board) { return Solve(board, Options{}); }
  // Human-readable turns, one line per shot.
  static std::string Describe(const Board& board, const Solution& solution);
};

}  // namespace game
