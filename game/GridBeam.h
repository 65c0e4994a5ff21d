// The aim line on a board's grid. Every line of this board format runs along rows and columns
// through cell middles (the shooter faces a side, mirrors sit at 45 degrees with their face
// through the cell's middle), so the line the scene's ray casts draw can be followed cell by cell
// without a scene: the solver's search runs on this, on any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "game/Board.h"

namespace game {

// Mirror orientations and the enemies still standing: what a shot depends on.
struct BoardState {
  std::vector<uint8_t> facing;  // per mirror, a Facing value
  std::vector<bool> alive;      // per enemy

  // The board as loaded: mirrors as drawn, every enemy standing.
  static BoardState Initial(const Board& board);
  int aliveCount() const;
  bool operator==(const BoardState&) const = default;
};

struct BeamPath {
  enum class End { Enemy, Wall, MirrorBack, OutOfReach };
  End end = End::OutOfReach;
  int enemy = -1;            // the enemy the line ends on (End::Enemy)
  int endMirror = -1;        // the mirror whose back ends the line (End::MirrorBack)
  std::vector<int> mirrors;  // mirrors bounced off, in order (one entry per bounce)
  std::vector<Cell> cells;   // cells the line crosses, the shooter's first
  float length = 0;          // length of the line up to where it ends (within the budget)

  bool endsOnEnemy() const { return end == End::Enemy; }
};

class GridBeam {
 public:
  static constexpr float kEnemyRadius = 0.35f;  // the line stops this far before an enemy's middle

  // Follows the line of `board` with `state`, within its reflection and length budgets.
  static BeamPath Trace(const Board& board, const BoardState& state);
  // The same for an assignment given per mirror, where `facing[m]` < 0 takes `state`'s facing.
  static BeamPath Trace(const Board& board, const BoardState& state, const std::vector<int>& facing);
  // Index of the mirror on a cell, or -1; and of the enemy, or -1.
  static int MirrorAt(const Board& board, Cell cell);
  static int EnemyAt(const Board& board, Cell cell);
  // Where a line travelling `heading` goes after meeting a mirror with `facing`, or -1 when it
  // meets the mirror's back.
  static int Bounce(Facing facing, Heading heading);
};

}  // namespace game
