// Board symmetries.
#include "game/BoardSymmetry.h"

#include <algorithm>
#include <sstream>

namespace game {

namespace {

// Mirror legend by facing, and the shooter's by heading.
constexpr char kMirrorChar[4] = {'L', 'F', '7', 'J'};
constexpr char kShooterChar[4] = {'^', '>', 'v', '<'};

// The pieces of a board moved by `move`, in the board's reading order again.
template <class Move>
Board Moved(const Board& board, int width, int height, Move move, int (*facing)(int), int (*heading)(int)) {
  Board out = board;
  out.width = width;
  out.height = height;
  out.shooter = move(board.shooter);
  out.heading = static_cast<Heading>(heading(static_cast<int>(board.heading)));
  auto reading = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
  out.walls.clear();
  for (const Cell& c : board.walls)
    out.walls.push_back(move(c));
  std::sort(out.walls.begin(), out.walls.end(), reading);
  out.enemies.clear();
  for (const Cell& c : board.enemies)
    out.enemies.push_back(move(c));
  std::sort(out.enemies.begin(), out.enemies.end(), reading);
  out.mirrors.clear();
  for (const MirrorSpec& m : board.mirrors)
    out.mirrors.push_back({move(m.cell), static_cast<Facing>(facing(static_cast<int>(m.facing)))});
  std::sort(out.mirrors.begin(), out.mirrors.end(),
            [&](const MirrorSpec& a, const MirrorSpec& b) { return reading(a.cell, b.cell); });
  return out;
}

}  // namespace

std::vector<std::string> BoardSymmetry::Rows(const Board& board) {
  std::vector<std::string> rows(static_cast<size_t>(board.height),
                                std::string(static_cast<size_t>(board.width), '.'));
  auto at = [&](Cell c) -> char& { return rows[static_cast<size_t>(c.row)][static_cast<size_t>(c.col)]; };
  for (const Cell& c : board.walls)
    at(c) = '#';
  for (const Cell& c : board.enemies)
    at(c) = 'E';
  for (const MirrorSpec& m : board.mirrors)
    at(m.cell) = kMirrorChar[static_cast<int>(m.facing) & 3];
  at(board.shooter) = kShooterChar[static_cast<int>(board.heading) & 3];
  return rows;
}

Board BoardSymmetry::Turned(const Board& board) {
  // Clockwise: the west column becomes the north row. A face joining sides (a, a+1) then joins
  // (a+1, a+2), one facing on; a heading turns one step on too.
  const int h = board.height;
  return Moved(
      board, board.height, board.width,
      [h](Cell c) {
        return Cell{h - 1 - c.row, c.col};
      },
      [](int f) { return (f + 1) % 4; }, [](int d) { return (d + 1) % 4; });
}

Board BoardSymmetry::Flipped(const Board& board) {
  // East and west swap: NE <-> NW, SE <-> SW; a heading east <-> west.
  const int w = board.width;
  return Moved(
      board, board.width, board.height,
      [w](Cell c) {
        return Cell{w - 1 - c.col, c.row};
      },
      [](int f) { return 3 - f; }, [](int d) { return d % 2 == 1 ? 4 - d : d; });
}

std::string BoardSymmetry::CanonicalKey(const Board& board) {
  std::string best;
  Board b = board;
  for (int flip = 0; flip < 2; ++flip) {
    for (int turn = 0; turn < 4; ++turn) {
      std::ostringstream key;
      key << b.reflections << ' ' << b.maxLength;
      for (const std::string& r : Rows(b))
        key << '/' << r;
      if (best.empty() || key.str() < best)
        best = key.str();
      b = Turned(b);
    }
    b = Flipped(b);
  }
  return best;
}

}  // namespace game
