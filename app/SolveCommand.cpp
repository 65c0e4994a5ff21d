// The solve command: loads the boards, runs the solver on each and prints the turns.
#include "app/SolveCommand.h"

#include <iostream>

#include "app/PlayCommand.h"
#include "game/BoardLoader.h"
#include "game/Solver.h"

namespace app {

namespace {

// Turns board names into files, loads them all, then solves them one at a time in order. Resolve
// answers an empty path when nothing matches, and SolveBoards turns that into exit code 2. A name
// without a file or a board that fails to load ends the command before the first solve, while an
// unsolved board is only counted and the loop goes on.
std::filesystem::path Resolve(const std::string& name, const std::filesystem::path& boardsDir) {
  std::error_code ec;
  const std::filesystem::path asGiven(name);
  if (std::filesystem::is_regular_file(asGiven, ec))
    return asGiven;
  // The path as given has already been tried; in the boards folder the bare name goes first, so
  // "a1" looks for a1 and then a1.json.
  for (const std::string& candidate : {name, name + ".json"}) {
    // Only plain file names are looked up in the boards folder.
    if (std::filesystem::path(candidate).has_parent_path())
      break;
    const auto p = boardsDir / candidate;
    if (std::filesystem::is_regular_file(p, ec))
      return p;
  }
  return {};
}

}  // namespace

int SolveBoards(const std::vector<std::string>& names, const std::filesystem::path& boardsDir,
                std::ostream& out, std::ostream& err) {
  std::vector<game::Board> boards;
  try {
    if (names.empty()) {
      boards = game::BoardLoader::LoadFolder(boardsDir);
    } else {
      for (const std::string& n : names) {
        const auto file = Resolve(n, boardsDir);
        if (file.empty()) {
          err << "mirrorshot solve: no board '" << n << "' (neither a file nor a board in "
              << boardsDir.string() << ")\n";
          return 2;
        }
        boards.push_back(game::BoardLoader::LoadFile(file));
      }
    }
  } catch (const game::BoardError& e) {
    err << "mirrorshot solve: " << e.what() << "\n";
    return 2;
  }
  int unsolved = 0;
  for (size_t i = 0; i < boards.size(); ++i) {
    const game::Board& b = boards[i];
    out << "[" << i + 1 << "/" << boards.size() << "] " << b.file << " (" << b.title << ", "
        << b.mirrors.size() << " mirrors, " << b.enemies.size() << " enemies): ";
    // The line has no end yet, so it is flushed to show which board is being solved while Solve
    // runs.
    out.flush();
    const game::SolveResult r = game::Solver::Solve(b);
    if (!r.solved) {
      ++unsolved;
      out << "UNSOLVED\n";
      err << "mirrorshot solve: " << r.error << "\n";
      continue;
    }
    out << r.solution.shots.size() << " shots, " << r.solution.totalTurns() << " turns (" << r.traces
        << " traces)\n"
        << game::Solver::Describe(b, r.solution);
    out.flush();
  }
  // unsolved grows at most once per board, so the unsigned subtraction cannot wrap.
  out << (boards.size() - static_cast<size_t>(unsolved)) << " of " << boards.size() << " boards solved\n";
  return unsolved ? 1 : 0;
}

int RunSolve(AppContext& ctx, const std::vector<std::string>& boards) {
  return SolveBoards(boards, ctx.assetsDir() / "boards", std::cout, std::cerr);
}

}  // namespace app
