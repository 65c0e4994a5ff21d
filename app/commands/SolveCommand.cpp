// The solve command: loads the boards, runs the solver on each and prints its measures and turns.
#include "app/commands/SolveCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/AppContext.h"
#include "app/CommandTable.h"
#include "app/CountedText.h"
#include "app/commands/PlayCommand.h"
#include "engine/TextEscape.h"
#include "game/BoardLoader.h"
#include "game/Solver.h"

namespace app {

namespace {

// Tries `name` as a path first, so a file in the working directory wins over a shipped board of
// the same name. "07" is looked up as ./07, then as 07 and 07.json in `boardsDir`; "sub/07" only
// as given. An empty path means not found.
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
  // With `ec`, a folder that cannot be opened gives an empty list instead of an exception, and the
  // callers report it as having no board.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
  // Directory iteration has no defined order; sorting keeps the [i/n] numbering stable between
  // runs. Names compare as text, so "10.json" comes before "2.json".
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  return files;
}

// Works in two passes: the names are first turned into one list of files, which fixes the total
// for the progress prefix, then each file is checked and solved in turn. A board named twice is
// solved twice.
int SolveBoards(const std::vector<std::string>& names, const std::filesystem::path& boardsDir,
                std::ostream& out, std::ostream& err) {
  // Titles, file names and loader messages are outside text: shown with their controls escaped.
  const auto E = [](const std::string& text) { return engine::EscapeControls(text); };
  // Every board named is tried: a missing or bad one is reported and the others are solved.
  std::vector<std::filesystem::path> files;
  // Counts names that gave no file, not boards; these never enter `files`, so the total in the
  // summary leaves them out.
  int missing = 0;
  std::error_code ec;
  if (names.empty()) {
    files = BoardFiles(boardsDir);
    if (files.empty()) {
      err << "mirrorshot solve: no board (*.json) in " << E(boardsDir.string()) << "\n";
      return 2;
    }
  }
  for (const std::string& n : names) {
    // Tested before Resolve, so a folder in the working directory hides a shipped board of that
    // name.
    if (std::filesystem::is_directory(n, ec)) {
      const auto found = BoardFiles(n);
      if (found.empty()) {
        err << "mirrorshot solve: no board (*.json) in " << E(n) << "\n";
        ++missing;
      }
      files.insert(files.end(), found.begin(), found.end());
      continue;
    }
    const auto file = Resolve(n, boardsDir);
    if (file.empty()) {
      err << "mirrorshot solve: no board '" << E(n) << "' (neither a file nor a board in "
          << E(boardsDir.string()) << ")\n";
      ++missing;
      continue;
    }
    files.push_back(file);
  }
  int unsolved = 0, unreadable = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    out << "[" << i + 1 << "/" << files.size() << "] ";
    game::Board b;
    // `b` is used only when the fault list is empty.
    const std::vector<game::BoardError> faults = game::BoardLoader::CheckFile(files[i], &b);
    if (!faults.empty()) {
      ++unreadable;
      out << E(files[i].filename().string()) << ": NOT LOADED\n";
      for (const auto& e : faults)
        err << "mirrorshot solve: " << E(files[i].string()) << ": " << E(e.field()) << ": " << E(e.problem())
            << "\n";
      continue;
    }
    out << E(b.file) << " (" << E(b.title) << ", " << Counted(b.mirrors.size(), "mirror", "mirrors") << ", "
        << Counted(b.enemies.size(), "enemy", "enemies") << "): ";
    // The search may take a while; flushing first shows which board is being worked on.
    out.flush();
    const game::SolveResult r = game::Solver::Solve(b);
    if (!r.solved) {
      ++unsolved;
      out << "UNSOLVED\n";
      err << "mirrorshot solve: " << E(r.error) << "\n";
      continue;
    }
    const game::BoardMeasures& m = r.measures;
    // `tightness` is a fraction: 0.876 prints as 88% used. The description spans lines, so its
    // escaping has to keep the line breaks.
    out << Counted(r.solution.shots.size(), "shot", "shots") << ", "
        << Counted(static_cast<uint64_t>(r.solution.totalTurns()), "turn", "turns") << "\n"
        << "  measures: presses " << m.presses << ", solutions " << m.solutions << ", search " << m.states
        << " states (" << m.traces << " traces), budget " << static_cast<int>(std::lround(m.tightness * 100))
        << "% used, most bounces " << m.mostBounces << "\n"
        << engine::EscapeControlsKeepLines(game::Solver::Describe(b, r.solution));
    out.flush();
  }
  // Each file raises at most one of the two counts, as both branches continue, so this cannot drop
  // below zero: 10 files, 2 unsolved and 1 unreadable leave 7.
  const size_t solved = files.size() - static_cast<size_t>(unsolved + unreadable);
  out << solved << " of " << files.size() << " boards solved";
  if (unreadable)
    out << ", " << unreadable << " not loaded";
  if (missing)
    out << ", " << missing << " not found";
  // A failed write leaves the stream in a failed state, so the single check below also covers the
  // earlier output.
  out << "\n";
  // A full disk or a closed pipe must not pass for a solved set.
  if (!out.flush()) {
    err << "mirrorshot solve: cannot write the results to standard output\n";
    return 1;
  }
  // Outranks an unsolved board: one missing and one unsolved answer 2, not 1.
  if (missing || unreadable)
    return 2;
  return unsolved ? 1 : 0;
}

void RegisterSolveCommand(CommandTable& table) {
  // Shared by both lambdas, which outlive this function: parsing fills the list and `run` reads it
  // later.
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
