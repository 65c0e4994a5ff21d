// The solve command: loads the boards, runs the solver on each and prints its measures and turns.
#include "app/commands/SolveCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/AppContext.h"
#include "app/CommandTable.h"
#include "game/BoardLoader.h"
#include "game/Solver.h"

namespace app {

namespace {

std::filesystem::path Resolve(const std::string& name, const std::filesystem::path& boardsDir) {
  std::error_code ec;
  const std::filesystem::path asGiven(name);
  if (std::filesystem::is_regular_file(asGiven, ec))
    return asGiven;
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

// The *.json files of a folder in file-name order.
std::vector<std::filesystem::path> BoardFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  return files;
}

int SolveBoards(const std::vector<std::string>& names, const std::filesystem::path& boardsDir,
                std::ostream& out, std::ostream& err) {
  // Every board named is tried: a missing or bad one is reported and the others are solved.
  std::vector<std::filesystem::path> files;
  int missing = 0;
  std::error_code ec;
  if (names.empty()) {
    files = BoardFiles(boardsDir);
    if (files.empty()) {
      err << "mirrorshot solve: no board (*.json) in " << boardsDir.string() << "\n";
      return 2;
    }
  }
  for (const std::string& n : names) {
    if (std::filesystem::is_directory(n, ec)) {
      const auto found = BoardFiles(n);
      if (found.empty()) {
        err << "mirrorshot solve: no board (*.json) in " << n << "\n";
        ++missing;
      }
      files.insert(files.end(), found.begin(), found.end());
      continue;
    }
    const auto file = Resolve(n, boardsDir);
    if (file.empty()) {
      err << "mirrorshot solve: no board '" << n << "' (neither a file nor a board in " << boardsDir.string()
          << ")\n";
      ++missing;
      continue;
    }
    files.push_back(file);
  }
  int unsolved = 0, unreadable = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    out << "[" << i + 1 << "/" << files.size() << "] ";
    game::Board b;
    const std::vector<game::BoardError> faults = game::BoardLoader::CheckFile(files[i], &b);
    if (!faults.empty()) {
      ++unreadable;
      out << files[i].filename().string() << ": NOT LOADED\n";
      for (const auto& e : faults)
        err << "mirrorshot solve: " << files[i].string() << ": " << e.field() << ": " << e.problem() << "\n";
      continue;
    }
    out << b.file << " (" << b.title << ", " << b.mirrors.size() << " mirrors, " << b.enemies.size()
        << " enemies): ";
    out.flush();
    const game::SolveResult r = game::Solver::Solve(b);
    if (!r.solved) {
      ++unsolved;
      out << "UNSOLVED\n";
      err << "mirrorshot solve: " << r.error << "\n";
      continue;
    }
    const game::BoardMeasures& m = r.measures;
    out << r.solution.shots.size() << " shots, " << r.solution.totalTurns() << " turns\n"
        << "  measures: presses " << m.presses << ", solutions " << m.solutions << ", search " << m.states
        << " states (" << m.traces << " traces), budget " << static_cast<int>(std::lround(m.tightness * 100))
        << "% used, most bounces " << m.mostBounces << "\n"
        << game::Solver::Describe(b, r.solution);
    out.flush();
  }
  const size_t solved = files.size() - static_cast<size_t>(unsolved + unreadable);
  out << solved << " of " << files.size() << " boards solved";
  if (unreadable)
    out << ", " << unreadable << " not loaded";
  if (missing)
    out << ", " << missing << " not found";
  out << "\n";
  if (missing || unreadable)
    return 2;
  return unsolved ? 1 : 0;
}

void RegisterSolveCommand(CommandTable& table) {
  auto boards = std::make_shared<std::vector<std::string>>();
  CommandEntry solve;
  solve.words = {"solve"};
  solve.help = "solve boards and print the mirror turns and shots";
  solve.addOptions = [boards](CLI::App& c) {
    c.add_option("BOARD", *boards, "board files (default: every shipped board)");
  };
  solve.run = [boards](const CommonOptions&, AppContext* ctx) {
    return SolveBoards(*boards, ctx->assetsDir() / "boards", std::cout, std::cerr);
  };
  solve.readOnly = true;
  table.add(std::move(solve));
}

}  // namespace app
