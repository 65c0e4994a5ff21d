// A picture of a board without a window: the grid drawn into an RGB raster and written as PNG
// (libpng). One panel per shot when a solution is shown: the mirrors as they stand for that shot
// (turned ones ringed), the enemies still alive, and the shot's path from the shooter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/Board.h"

namespace app {

struct BoardPanel {
  std::vector<game::Facing> facing;           // per mirror (board order)
  std::vector<bool> turned;                   // per mirror: turned for this panel's shot
  std::vector<bool> alive;                    // per enemy
  std::vector<std::pair<float, float>> path;  // shot path in cell units: (column, row) of cell middles
  int target = -1;                            // enemy the shot kills, or -1
};

class BoardImage {
 public:
  // Pixels per cell.
  static constexpr int kCell = 48;

  // Draws the panels side by side (a border cell round each board, as the game adds) and
  // writes `file`; false with `error` naming the file when it cannot be written.
  static bool WritePng(const game::Board& board, const std::vector<BoardPanel>& panels,
                       const std::filesystem::path& file, std::string* error);
  // The panel of a board as loaded: its mirrors as given, every enemy alive, no path.
  static BoardPanel AsLoaded(const game::Board& board);
};

}  // namespace app
