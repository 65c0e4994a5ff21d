// `mirrorshot solve [BOARD...]`: solves boards and prints, per board, how hard it is (fewest
// presses, plans with that few, search size, share of the length budget used) and the mirror
// turns and shots that win it, with progress lines while many boards are solved.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace app {

class CommandTable;

// Solves the named boards (paths, folders of boards, or names in `boardsDir` with or without
// ".json"), or every board of `boardsDir` when none is named. A board that cannot be found or
// loaded is reported (every fault, with file and field) and the others are solved all the same.
// Answers 0 when all are solved, 1 when one is not, 2 when one cannot be found or loaded.
int SolveBoards(const std::vector<std::string>& boards, const std::filesystem::path& boardsDir,
                std::ostream& out, std::ostream& err);

// Adds `solve` to the table.
void RegisterSolveCommand(CommandTable& table);

}  // namespace app
