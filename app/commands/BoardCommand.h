// `mirrorshot board`: tools for level designers. `board check FILE|DIR...` validates boards and
// lists every fault with file and field; `board show FILE --png OUT [--solution]` draws a board
// (and the solved orientations with each shot's path) into a PNG without a window.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/report/BoardImage.h"
#include "game/Board.h"
#include "game/Solver.h"

namespace app {

struct BoardOptions {
  std::vector<std::filesystem::path> paths;  // check: files and folders
  bool noSolve = false;                      // check: skip the solver
  std::filesystem::path file;                // show: the board
  std::filesystem::path png;                 // show: the picture to write
  bool solution = false;                     // show: draw the solution
};

class CommandTable;

// Adds `board` with `check` and `show` to the table.
void RegisterBoardCommands(CommandTable& table);

// `board check`: each file, and each *.json of each folder, in order: its faults ("FILE: FIELD:
// problem"), or "FILE: ok" with its size and, unless `noSolve`, its solution's length (a board
// without one is a fault). 0 when every board is good, 1 when one has a fault, 2 when a path
// does not exist or a folder holds no board.
int RunBoardCheck(const BoardOptions& options, std::ostream& out, std::ostream& err);

// `board show`: 0 when the picture was written; 1 when --solution finds none (the board is then
// drawn as loaded) or the picture cannot be written; 2 when the board cannot be loaded.
int RunBoardShow(const BoardOptions& options, std::ostream& out, std::ostream& err);

// The panels of a solved board: one per shot, traced with the aim-line rule on a headless copy
// of the board.

std::vector<BoardPanel> SolutionPanels(const game::Board& board, const game::Solution& solution);

}  // namespace app
