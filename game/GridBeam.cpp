// Cell-by-cell aim line.
#include "game/GridBeam.h"

#include <algorithm>

namespace game {

namespace {

constexpr int kDc[4] = {0, 1, 0, -1};  // north, east, south, west
constexpr int kDr[4] = {-1, 0, 1, 0};

}  // namespace

BoardState BoardState::Initial(const Board& board) {
  BoardState s;
  for (const MirrorSpec& m : board.mirrors)
    s.facing.push_back(static_cast<uint8_t>(m.facing));
  s.alive.assign(board.enemies.size(), true);
  return s;
}

int BoardState::aliveCount() const {
  int n = 0;
  for (bool a : alive)
    n += a ? 1 : 0;
  return n;
}

int GridBeam::MirrorAt(const Board& board, Cell cell) {
  for (size_t i = 0; i < board.mirrors.size(); ++i)
    if (board.mirrors[i].cell == cell)
      return static_cast<int>(i);
  return -1;
}

int GridBeam::EnemyAt(const Board& board, Cell cell) {
  for (size_t i = 0; i < board.enemies.size(); ++i)
    if (board.enemies[i] == cell)
      return static_cast<int>(i);
  return -1;
}

int GridBeam::Bounce(Facing facing, Heading heading) {
  // A face joins two sides: NE joins north and east, SE east and south, and so on. A line that
  // comes in through one of them leaves through the other; from any other side it meets the back.
  const int a = static_cast<int>(facing);  // NE=0: north(0) and east(1); SE=1: east(1), south(2)...
  const int b = (a + 1) % 4;
  const int from = (static_cast<int>(heading) + 2) % 4;  // the side the line comes in through
  if (from == a)
    return b;
  if (from == b)
    return a;
  return -1;
}

BeamPath GridBeam::Trace(const Board& board, const BoardState& state) {
  return Trace(board, state, std::vector<int>(board.mirrors.size(), -1));
}

BeamPath GridBeam::Trace(const Board& board, const BoardState& state, const std::vector<int>& facing) {
  BeamPath path;
  path.cells.push_back(board.shooter);
  if (board.reflections < 1)
    return path;
  int heading = static_cast<int>(board.heading);
  Cell at = board.shooter;
  float travelled = 0;  // along the line, from the shooter's middle to the current cell's middle
  int passes = 0;       // ray casts used so far: one per mirror met
  // What ends the line must lie within the length left (the cast's distance); the casts
  // themselves are bounded by `reflections`, which the loop below keeps.
  auto endAt = [&](BeamPath::End end, float distance) {
    path.end = distance <= board.maxLength ? end : BeamPath::End::OutOfReach;
    path.length = std::min(distance, board.maxLength);
    return path.end != BeamPath::End::OutOfReach;
  };
  // Each straight run crosses at most one side of the board, and every bounce uses a cast, so
  // the walk ends within (reflections + 1) runs.
  for (;;) {
    const Cell next{at.col + kDc[heading], at.row + kDr[heading]};
    if (next.col < 0 || next.row < 0 || next.col >= board.width || next.row >= board.height) {
      endAt(BeamPath::End::Wall, travelled + 0.5f);  // the border's face
      return path;
    }
    if (std::find(board.walls.begin(), board.walls.end(), next) != board.walls.end()) {
      endAt(BeamPath::End::Wall, travelled + 0.5f);
      return path;
    }
    at = next;
    travelled += 1;
    path.cells.push_back(at);
    if (const int e = EnemyAt(board, at); e >= 0 && state.alive[static_cast<size_t>(e)]) {
      if (endAt(BeamPath::End::Enemy, travelled - kEnemyRadius))
        path.enemy = e;
      return path;
    }
    const int m = MirrorAt(board, at);
    if (m < 0)
      continue;
    if (travelled > board.maxLength) {
      endAt(BeamPath::End::OutOfReach, board.maxLength);
      return path;
    }
    ++passes;
    const auto mi = static_cast<size_t>(m);
    const int f = facing[mi] >= 0 ? facing[mi] : state.facing[mi];
    const int out = Bounce(static_cast<Facing>(f), static_cast<Heading>(heading));
    if (out < 0) {
      path.end = BeamPath::End::MirrorBack;
      path.endMirror = m;
      path.length = travelled;
      return path;
    }
    path.mirrors.push_back(m);
    if (passes >= board.reflections) {  // no cast left after this bounce
      path.end = BeamPath::End::OutOfReach;
      path.length = travelled;
      return path;
    }
    heading = out;
  }
}

}  // namespace game
