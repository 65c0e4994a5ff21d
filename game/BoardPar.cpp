// Pars, searched once per board and kept.
#include "game/BoardPar.h"

#include <map>
#include <sstream>
#include <string>

#include "game/Solver.h"

namespace game {

namespace {

// What the search reads of a board: two boards with the same key have the same par.
std::string KeyOf(const Board& b) {
  std::ostringstream k;
  k << b.file << '|' << b.width << 'x' << b.height << '|' << b.reflections << '|' << b.maxLength << '|'
    << b.shooter.col << ',' << b.shooter.row << ',' << static_cast<int>(b.heading);
  for (const Cell& c : b.walls)
    k << "|w" << c.col << ',' << c.row;
  for (const Cell& c : b.enemies)
    k << "|e" << c.col << ',' << c.row;
  for (const MirrorSpec& m : b.mirrors)
    k << "|m" << m.cell.col << ',' << m.cell.row << ',' << static_cast<int>(m.facing);
  return k.str();
}

}  // namespace

std::optional<int> BoardPar::For(const Board& board) {
  static std::map<std::string, std::optional<int>> cache;
  const std::string key = KeyOf(board);
  if (auto it = cache.find(key); it != cache.end())
    return it->second;
  Solver::Options options;
  options.maxTraces = kMaxTraces;
  options.check = false;
  const SolveResult r = Solver::Search(board, BoardState::Initial(board), options);
  std::optional<int> par;
  if (r.solved)
    par = r.measures.presses;
  cache.emplace(key, par);
  return par;
}

}  // namespace game
