// `mirrorshot solve [BOARD...]`: solves boards and prints, per board, the mirror turns and shots
// that win it, with progress lines while many boards are solved.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace app {

// Solves the named boards (paths, or names in `boardsDir` with or without ".json"), or every
// board of `boardsDir` when none is named. Answers 0 when all are solved, 1 when one is not,
// 2 when a board cannot be found or loaded (the error names the file and the field).
int SolveBoards(const std::vector<std::string>& boards, const std::filesystem::path& boardsDir,
                std::ostream& out, std::ostream& err);

}  // namespace app
