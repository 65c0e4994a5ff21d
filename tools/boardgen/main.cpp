// boardgen: searches random boards with the solver and writes the shipped set.
//
//   boardgen OUT_FOLDER [--seed N] [--threads N]
//
// Each of the 60 slots asks for a board of its size, pieces and presses (rising from 1 to the
// mid twenties); random boards of that shape are solved on the grid and kept when every shot
// needs a press, the pieces and lines use the floor, and the plan is the only one or nearly; from
// slot 16 on the length budget is cut to the plan's longest line, from slot 36 on the reflection
// budget to its bounces. Of the boards kept for a slot the hardest by the search is written,
// skipping any that is the same puzzle as an earlier one under a symmetry of the square.
// A developer tool: CI builds it but does not run it; its output is committed in assets/boards.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/BoardSymmetry.h"
#include "game/GridBeam.h"
#include "game/Solver.h"

namespace {

using game::Board;
using game::Cell;

constexpr int kSlots = 60;

const char* const kTitles[kSlots] = {
    "First light", "Corner",     "Two ways",   "Side step",    "Doorway",  "Turnabout", "Back wall",
    "Pair",        "Detour",     "Crosswind",  "Hinge",        "Zigzag",   "Keyhole",   "Relay",
    "Switchback",  "Shortcut",   "Narrow",     "Lantern",      "Pinwheel", "Courtyard", "Ricochet",
    "Tightrope",   "Clockwork",  "Lighthouse", "Cascade",      "Cloister", "Compass",   "Crossroads",
    "Hourglass",   "Prism",      "Labyrinth",  "Spiral",       "Gauntlet", "Echo",      "Weathervane",
    "Night watch", "Needle",     "Orbit",      "Kaleidoscope", "Tangle",   "Parallax",  "Mirror court",
    "Long way",    "Undertow",   "Citadel",    "Grand tour",   "Vortex",   "Sentinel",  "Meridian",
    "Fugue",       "Tessellate", "Horizon",    "Quartet",      "Eclipse",  "Zenith",    "Rubicon",
    "Overture",    "Endgame",    "Last stand", "Last light"};

struct Slot {
  int index = 0;
  int width = 5, height = 6;
  int enemies = 1, mirrors = 1, walls = 0;
  int presses = 1;  // asked for exactly
  uint64_t maxSolutions = 8;
  bool cutLength = false;
  bool cutReflections = false;
  bool anyEdge = false;  // the shooter on any side (else the south row, facing north)
};

Slot MakeSlot(int i) {
  const double t = static_cast<double>(i) / (kSlots - 1);
  Slot s;
  s.index = i;
  s.width = 4 + static_cast<int>(std::lround(t * 7));
  s.height = 5 + static_cast<int>(std::lround(t * 9));
  s.enemies = std::min(5, 1 + static_cast<int>(t * 4.8));
  s.mirrors = s.enemies + 1 + static_cast<int>(std::lround(t * 6));
  s.walls = i < 4 ? 0 : static_cast<int>(std::lround(1 + t * s.width * s.height * 0.07));
  s.presses = 1 + static_cast<int>(std::lround(21 * std::pow(t, 1.1)));
  s.maxSolutions = i < 10 ? 6 : i < 30 ? 3 : 2;
  s.cutLength = i >= 16;
  s.cutReflections = i >= 36;
  s.anyEdge = i >= 8;
  return s;
}

constexpr int kDc[4] = {0, 1, 0, -1};  // north, east, south, west
constexpr int kDr[4] = {-1, 0, 1, 0};

// A board planted round its plan: shot k's line is walked from the shooter with the mirror
// settings of shot k - 1, turning at the mirrors already there (each set to one of its two
// turning facings) and at new mirrors placed on fresh floor, and ends on enemy k placed where it
// stops. New pieces never go on a cell an earlier line crossed, so earlier shots stay as planned.
// Then decoy mirrors and walls go on floor no line crosses, and every mirror gets a random
// starting facing. The solver decides what the board really asks.
bool PlantBoard(const Slot& slot, std::mt19937& rng, Board& b) {
  b = Board{};
  b.width = slot.width;
  b.height = slot.height;
  std::uniform_int_distribution<int> colDist(0, b.width - 1), rowDist(0, b.height - 1);
  const int side = slot.anyEdge ? static_cast<int>(rng() % 4) : 2;
  switch (side) {
    case 0:
      b.shooter = {colDist(rng), 0};
      b.heading = game::Heading::South;
      break;
    case 1:
      b.shooter = {b.width - 1, rowDist(rng)};
      b.heading = game::Heading::West;
      break;
    case 2:
      b.shooter = {colDist(rng), b.height - 1};
      b.heading = game::Heading::North;
      break;
    default:
      b.shooter = {0, rowDist(rng)};
      b.heading = game::Heading::East;
      break;
  }
  const auto W = static_cast<size_t>(b.width);
  auto idx = [&](Cell c) { return static_cast<size_t>(c.row) * W + static_cast<size_t>(c.col); };
  // -1 floor, -2 shooter, 1000 + k enemy k, m mirror m
  std::vector<int> grid(W * static_cast<size_t>(b.height), -1);
  grid[idx(b.shooter)] = -2;
  std::vector<bool> corridor(grid.size(), false);
  corridor[idx(b.shooter)] = true;
  std::vector<int> facing;  // settings of the last planted shot
  const int maxBounces = std::min(8, 1 + slot.index / 7);
  for (int k = 0; k < slot.enemies; ++k) {
    bool planted = false;
    for (int attempt = 0; attempt < 40 && !planted; ++attempt) {
      std::vector<int> f = facing;
      std::vector<int> fixed(f.size(), 0);
      std::vector<std::pair<Cell, int>> newMirrors;  // cell, facing
      std::vector<Cell> walk;
      std::vector<bool> walked(grid.size(), false);
      const int wantBounces = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxBounces));
      Cell at = b.shooter;
      int h = static_cast<int>(b.heading);
      int bounces = 0;
      bool ok = false;
      float pTurn = 0.1f;
      for (int step = 0; step < 38; ++step) {
        const Cell next{at.col + kDc[h], at.row + kDr[h]};
        if (next.col < 0 || next.row < 0 || next.col >= b.width || next.row >= b.height)
          break;
        const size_t i = idx(next);
        at = next;
        walk.push_back(at);
        const int g = grid[i];
        int newAt = -1;
        for (size_t n = 0; n < newMirrors.size(); ++n)
          if (newMirrors[n].first == at)
            newAt = static_cast<int>(n);
        if (g >= 0 && g < 1000) {  // a mirror already there
          const auto m = static_cast<size_t>(g);
          if (!fixed[m]) {
            // The two facings that turn a line heading h: those joining the side it comes in by.
            const int from = (h + 2) % 4;
            f[m] = (rng() % 2) ? from : (from + 3) % 4;
            fixed[m] = 1;
          }
          const int out =
              game::GridBeam::Bounce(static_cast<game::Facing>(f[m]), static_cast<game::Heading>(h));
          if (out < 0)
            break;
          h = out;
          ++bounces;
        } else if (newAt >= 0) {
          const int out =
              game::GridBeam::Bounce(static_cast<game::Facing>(newMirrors[static_cast<size_t>(newAt)].second),
                                     static_cast<game::Heading>(h));
          if (out < 0)
            break;
          h = out;
          ++bounces;
        } else if (g == -1 || g == -2 || g >= 1000) {
          // Floor, the shooter or a fallen enemy: the line passes. Fresh floor may take a piece.
          if (g != -1 || corridor[i] || walked[i]) {
            walked[i] = true;
            continue;
          }
          if (bounces >= wantBounces && rng() % 3 == 0) {
            ok = true;
            break;
          }
          if (bounces < wantBounces + 1 && static_cast<float>(rng() % 1000) / 1000.0f < pTurn) {
            const int from = (h + 2) % 4;
            const int fc = (rng() % 2) ? from : (from + 3) % 4;
            newMirrors.push_back({at, fc});
            h = game::GridBeam::Bounce(static_cast<game::Facing>(fc), static_cast<game::Heading>(h));
            ++bounces;
            pTurn = 0.1f;
          } else {
            walked[i] = true;
            pTurn += 0.08f;
          }
          continue;
        } else {
          break;
        }
        walked[i] = true;
      }
      if (!ok || bounces > 8)
        continue;
      // Commit: new mirrors, the enemy where the line stopped, the line's cells as corridor.
      for (const auto& [cell, fc] : newMirrors) {
        grid[idx(cell)] = static_cast<int>(f.size());
        f.push_back(fc);
      }
      grid[idx(at)] = 1000 + k;
      for (const Cell& c : walk)
        corridor[idx(c)] = true;
      facing = f;
      planted = true;
    }
    if (!planted)
      return false;
  }
  // Decoys and walls on floor no line crosses.
  std::vector<Cell> spare;
  for (int r = 0; r < b.height; ++r)
    for (int c = 0; c < b.width; ++c)
      if (grid[idx({c, r})] == -1 && !corridor[idx({c, r})])
        spare.push_back({c, r});
  std::shuffle(spare.begin(), spare.end(), rng);
  const int mirrorsPlanted = static_cast<int>(facing.size());
  const int decoys = std::max(0, std::min({static_cast<int>(spare.size()) / 3, slot.mirrors - mirrorsPlanted,
                                           mirrorsPlanted * 3 / 7}));
  for (int d = 0; d < decoys; ++d) {
    grid[idx(spare.back())] = static_cast<int>(facing.size());
    facing.push_back(0);
    spare.pop_back();
  }
  for (int w = 0; w < slot.walls && !spare.empty(); ++w) {
    b.walls.push_back(spare.back());
    spare.pop_back();
  }
  // Pieces in reading order, as the loader numbers them; mirrors start at random facings.
  for (int r = 0; r < b.height; ++r)
    for (int c = 0; c < b.width; ++c) {
      const int g = grid[idx({c, r})];
      if (g >= 1000)
        b.enemies.push_back({c, r});
      else if (g >= 0)
        b.mirrors.push_back({{c, r}, static_cast<game::Facing>(rng() % 4)});
    }
  auto reading = [](const Cell& a, const Cell& c) { return a.row != c.row ? a.row < c.row : a.col < c.col; };
  std::sort(b.walls.begin(), b.walls.end(), reading);
  return true;
}

struct Found {
  Board board;
  game::BoardMeasures measures;
  double score = 0;
};

// Why candidates were turned down, for tuning the slots.
std::atomic<long> g_rejected[8];
enum Reject { kUnsolved, kFreeShot, kPresses, kSolutions, kDecoys, kEmptyStrip, kCoverage, kAccepted };

bool Accept(const Slot& slot, Board& b, Found& out) {
  auto no = [](Reject why) {
    ++g_rejected[why];
    return false;
  };
  game::Solver::Options o;
  o.check = false;
  o.maxTraces = 40'000;
  game::SolveResult r = game::Solver::Search(b, game::BoardState::Initial(b), o);
  if (!r.solved)
    return no(kUnsolved);
  if (r.measures.freeShots > 0)
    return no(kFreeShot);
  if (r.measures.presses > slot.presses + 4)
    return no(kPresses);
  if (slot.cutLength || slot.cutReflections) {
    float longest = 0;
    for (const game::Shot& s : r.solution.shots)
      longest = std::max(longest, s.length);
    if (slot.cutLength)
      b.maxLength = std::round(longest + game::GridBeam::kEnemyRadius) + 0.5f;
    if (slot.cutReflections)
      b.reflections = r.measures.mostBounces + 1;
    r = game::Solver::Search(b, game::BoardState::Initial(b), o);
    if (!r.solved || r.measures.freeShots > 0)
      return no(kFreeShot);
  }
  const game::BoardMeasures& m = r.measures;
  if (m.presses != slot.presses)
    return no(kPresses);
  if (m.solutions > slot.maxSolutions)
    return no(kSolutions);
  std::set<std::pair<int, int>> cells;
  std::set<int> used;
  for (const game::BeamPath& line : game::Solver::Lines(b, r.solution)) {
    for (const Cell& c : line.cells)
      cells.insert({c.col, c.row});
    used.insert(line.mirrors.begin(), line.mirrors.end());
  }
  if (used.size() * 10 < b.mirrors.size() * 7)  // at most three mirrors in ten are decoys
    return no(kDecoys);
  for (const Cell& c : b.enemies)
    cells.insert({c.col, c.row});
  for (const Cell& c : b.walls)
    cells.insert({c.col, c.row});
  for (const auto& mi : b.mirrors)
    cells.insert({mi.cell.col, mi.cell.row});
  std::vector<bool> rowUsed(static_cast<size_t>(b.height)), colUsed(static_cast<size_t>(b.width));
  for (const auto& [c, r0] : cells) {
    rowUsed[static_cast<size_t>(r0)] = true;
    colUsed[static_cast<size_t>(c)] = true;
  }
  // Three rows (and columns) in four hold a piece or a line.
  if (std::count(rowUsed.begin(), rowUsed.end(), false) * 4 > b.height ||
      std::count(colUsed.begin(), colUsed.end(), false) * 4 > b.width)
    return no(kEmptyStrip);
  const double coverage = static_cast<double>(cells.size()) / (b.width * b.height);
  if (coverage < 0.3)
    return no(kCoverage);
  ++g_rejected[kAccepted];
  out.board = b;
  out.measures = m;
  out.score = static_cast<double>(m.states) / static_cast<double>(m.solutions) * (0.5 + coverage);
  return true;
}

std::vector<Found> SearchSlot(const Slot& slot, uint32_t seed, long attempts, size_t keep) {
  std::mt19937 rng(seed);
  std::vector<Found> found;
  for (long a = 0; a < attempts && found.size() < keep * 2; ++a) {
    Board planted;
    if (!PlantBoard(slot, rng, planted))
      continue;
    // Starting facings: random changes, each kept when it brings the fewest presses no farther
    // from what the slot asks for (and shots that need no press count against it).
    auto gapOf = [&](const Board& b) {
      game::Solver::Options o;
      o.check = false;
      o.maxTraces = 40'000;
      const game::SolveResult r = game::Solver::Search(b, game::BoardState::Initial(b), o);
      return r.solved ? std::abs(r.measures.presses - slot.presses) + 4 * r.measures.freeShots : 1 << 20;
    };
    Board current = planted;
    int gap = gapOf(current);
    for (int tweak = 0; tweak < 30 && gap < (1 << 20); ++tweak) {
      Board b = current;
      Found f;
      if (gap == 0 && Accept(slot, b, f)) {
        found.push_back(std::move(f));
        break;
      }
      Board next = current;
      next.mirrors[rng() % next.mirrors.size()].facing = static_cast<game::Facing>(rng() % 4);
      if (const int g = gapOf(next); g <= gap) {
        current = std::move(next);
        gap = g;
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.score > y.score; });
  if (found.size() > keep)
    found.resize(keep);
  return found;
}

std::string Slug(const std::string& title) {
  std::string s;
  for (char c : title)
    s += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void Write(const std::filesystem::path& folder, int index, const Board& b) {
  char name[96];
  std::snprintf(name, sizeof name, "%02d-%s.json", index + 1, Slug(b.title).c_str());
  std::ofstream out(folder / name);
  out << "{\n  \"title\": \"" << b.title << "\",\n";
  if (b.reflections != 10)
    out << "  \"reflections\": " << b.reflections << ",\n";
  if (b.maxLength != 40.0f) {
    char len[32];
    std::snprintf(len, sizeof len, "%.1f", static_cast<double>(b.maxLength));
    out << "  \"max_length\": " << len << ",\n";
  }
  out << "  \"map\": [\n";
  const auto rows = game::BoardSymmetry::Rows(b);
  for (size_t r = 0; r < rows.size(); ++r)
    out << "    \"" << rows[r] << "\"" << (r + 1 < rows.size() ? "," : "") << "\n";
  out << "  ]\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: boardgen OUT_FOLDER [--seed N] [--threads N] [--attempts N]\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  uint32_t seed = 20261223;
  unsigned threads = 4;
  long attempts = 400'000;
  int only = -1;  // one slot alone, for tuning
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--seed")
      seed = static_cast<uint32_t>(std::stoul(argv[i + 1]));
    else if (opt == "--threads")
      threads = static_cast<unsigned>(std::stoul(argv[i + 1]));
    else if (opt == "--attempts")
      attempts = std::stol(argv[i + 1]);
    else if (opt == "--only")
      only = std::stoi(argv[i + 1]) - 1;
  }
  std::filesystem::create_directories(folder);

  std::vector<std::vector<Found>> perSlot(kSlots);
  std::atomic<int> next{0};
  std::mutex printing;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int i; (i = next.fetch_add(1)) < kSlots;) {
        if (only >= 0 && i != only)
          continue;
        perSlot[static_cast<size_t>(i)] =
            SearchSlot(MakeSlot(i), seed + static_cast<uint32_t>(i) * 7919u, attempts, 6);
        std::lock_guard<std::mutex> lock(printing);
        std::cerr << "slot " << i + 1 << ": " << perSlot[static_cast<size_t>(i)].size() << " boards\n";
      }
    });
  for (auto& t : pool)
    t.join();

  std::set<std::string> keys;
  int written = 0;
  for (int i = 0; i < kSlots; ++i) {
    const Found* pick = nullptr;
    for (const Found& f : perSlot[static_cast<size_t>(i)])
      if (!keys.count(game::BoardSymmetry::CanonicalKey(f.board))) {
        pick = &f;
        break;
      }
    if (!pick) {
      std::cerr << "slot " << i + 1 << ": no board found\n";
      continue;
    }
    keys.insert(game::BoardSymmetry::CanonicalKey(pick->board));
    Board b = pick->board;
    b.title = kTitles[i];
    Write(folder, i, b);
    const auto& m = pick->measures;
    std::printf("%02d %-14s %2dx%-2d presses %2d solutions %3llu states %6ld budget %3d%%\n", i + 1,
                b.title.c_str(), b.width, b.height, m.presses, static_cast<unsigned long long>(m.solutions),
                m.states, static_cast<int>(std::lround(m.tightness * 100)));
    ++written;
  }
  std::printf("%d boards written to %s\n", written, folder.c_str());
  const char* const reasons[] = {"unsolved", "free shot",   "presses",  "solutions",
                                 "decoys",   "empty strip", "coverage", "accepted"};
  for (int k = 0; k < 8; ++k)
    std::fprintf(stderr, "%s %ld\n", reasons[k], g_rejected[k].load());
  return written == kSlots ? 0 : 1;
}
