// A picture of a board without a window, drawn with cairo (antialiased) and written as PNG: the
// board's title above, one panel per shot when a solution is shown (the mirrors as they stand for
// that shot, turned ones framed and labelled with their cell's column and row, the enemies still
// alive, the shot's path from the shooter), and under each panel its shot number, the presses it
// takes and the cells of the mirrors turned.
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
  int presses = 0;                            // quarter-turn presses before this shot
};

class BoardImage {
 public:
  // Pixels per cell.
  static constexpr int kCell = 48;
  // Pixels between panels and round them; the band of the title above them; the band of each
  // panel's caption under it.
  static constexpr int kGap = 24;
  static constexpr int kTitle = 44;
  static constexpr int kCaption = 30;

  // Draws the panels side by side (a border cell round each board, as the game adds) and
  // writes `file`; false with `error` naming the file when it cannot be written.
  static bool WritePng(const game::Board& board, const std::vector<BoardPanel>& panels,
                       const std::filesystem::path& file, std::string* error);
  // The panel of a board as loaded: its mirrors as given, every enemy alive, no path.
  static BoardPanel AsLoaded(const game::Board& board);
  // The caption under panel `index` of `count`: "shot 2 of 3, 3 presses: 1,2 4,0" (the cells,
  // column and row, of the mirrors turned for it) with a solution, else what the board holds.
  static std::string Caption(const game::Board& board, const BoardPanel& panel, int index, int count,
                             bool solution);
};

}  // namespace app
