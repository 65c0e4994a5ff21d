// Finds, for a board, the fewest mirror presses that win it, and measures how hard it is. The
// search runs on the board's grid (GridBeam): from each state (mirror orientations, enemies
// standing) every mirror setting whose aim line ends on an enemy is a shot, costing the presses
// that reach it; a cheapest-first search over these states finds the fewest presses and counts
// the plans that need no more. Solve() then checks the plan in a headless copy of the board: the
// scene's aim line must end on the enemy named and a real bullet must kill it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/Board.h"
#include "game/GridBeam.h"

namespace game {

struct Turn {
  int mirror = 0;        // index of the mirror on the board (reading order)
  int quarterTurns = 0;  // presses on it, 1..3
  bool operator==(const Turn&) const = default;
};

struct Shot {
  std::vector<Turn> turns;  // presses before this shot
  int enemy = 0;            // index of the enemy the bullet kills
  float length = 0;         // length of the aim line of this shot
};

struct Solution {
  std::vector<Shot> shots;
  int totalTurns() const;
};

// How hard a board is, by the search that solved it.
struct BoardMeasures {
  int presses = 0;         // fewest presses that win the board
  uint64_t solutions = 0;  // distinct plans (mirror settings shot at, enemy hit, in order) with that few
  long states = 0;         // states the search expanded
  long traces = 0;         // aim lines traced by the search
  float tightness = 0;     // longest line of the plan over the length budget (1: no slack)
  int freeShots = 0;       // states within the fewest presses where a shot needs no press at all
  int mostBounces = 0;     // bounces of the plan's line with the most
};

struct SolveResult {
  bool solved = false;
  Solution solution;
  std::string error;       // why the board could not be solved, naming the board
  bool cancelled = false;  // Options::cancel stopped the search
  long traces = 0;         // aim-line traces run by the search
  BoardMeasures measures;
};

class Solver {
 public:
  struct Options {
    float frameTime = 0.02f;     // frame length used to fly the checking bullets (the fixed frame clock)
    long maxTraces = 2'000'000;  // search budget
    long maxStates = 200'000;    // states kept at most (memory: a few hundred bytes each)
    bool check = true;           // Solve(): check the plan in a headless scene
    // When set, the search stops at its next step once this reads true (unsolved, `cancelled`).
    // Read from the thread the search runs on; set from any.
    const std::atomic<bool>* cancel = nullptr;
  };

  // Solves from the board as loaded, and (with Options::check) checks the plan in a scene.
  static SolveResult Solve(const Board& board, const Options& options);
  static SolveResult Solve(const Board& board) { return Solve(board, Options{}); }
  // Searches from any state. Touches no scene: safe on any thread.
  static SolveResult Search(const Board& board, const BoardState& from, const Options& options);
  // The first press of the cheapest plan from `from`, or none when no plan exists (or the
  // enemies are all down). A plan whose next shot needs no press answers none too.
  static std::optional<int> NextPress(const Board& board, const BoardState& from, const Options& options);
  // The aim line of each shot of a plan played from the board as loaded.
  static std::vector<BeamPath> Lines(const Board& board, const Solution& solution);
  // Human-readable turns, one line per shot.
  static std::string Describe(const Board& board, const Solution& solution);
};

}  // namespace game
