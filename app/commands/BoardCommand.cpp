// The board tools: check and show.
#include "app/commands/BoardCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <ostream>

#include "app/CommandTable.h"
#include "app/CountedText.h"
#include "app/report/BoardImage.h"
#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/AimTrace.h"
#include "game/BoardLoader.h"
#include "game/BoardPrefab.h"
#include "game/Reflection.h"
#include "game/Templates.h"

namespace app {

// Checks board files for faults and draws boards into PNG pictures without a window. Both commands
// load through BoardLoader::CheckFile and go on with a board only when it reports no fault.
// RunBoardCheck then also looks for a solution unless told not to, while RunBoardShow solves only
// on request and lets SolutionPanels replay the solution shot by shot in a world of its own. The
// commands share one BoardOptions, which parsing fills and the run functions read.
void RegisterBoardCommands(CommandTable& table) {
  auto o = std::make_shared<BoardOptions>();
  CommandEntry board;
  board.words = {"board"};
  board.help = "level design tools: check and draw boards (read only)";
  table.add(std::move(board));

  CommandEntry check;
  check.words = {"board", "check"};
  check.help = "validate boards and list every fault with file and field";
  check.addOptions = [o](CLI::App& c) {
    c.add_option("PATH", o->paths, "board files, or folders of them")->required();
    c.add_flag("--no-solve", o->noSolve, "check the format only, without searching a solution");
  };
  check.run = [o](const CommonOptions&, AppContext*) { return RunBoardCheck(*o, std::cout, std::cerr); };
  check.readOnly = true;
  table.add(std::move(check));

  CommandEntry show;
  show.words = {"board", "show"};
  show.help = "draw a board into a PNG picture, without a window";
  show.addOptions = [o](CLI::App& c) {
    c.add_option("FILE", o->file, "the board file")->required();
    c.add_option("--png", o->png, "the picture to write")->required();
    c.add_flag("--solution", o->solution, "draw the solved mirror orientations and each shot's path");
  };
  show.run = [o](const CommonOptions&, AppContext*) { return RunBoardShow(*o, std::cout, std::cerr); };
  show.readOnly = true;
  table.add(std::move(show));
}

// Collects the files first, then checks them one by one. A missing path or an empty folder is
// reported at once without stopping the others, and its exit code 2 outranks the 1 for faulty
// boards.
int RunBoardCheck(const BoardOptions& o, std::ostream& out, std::ostream& err) {
  std::vector<std::filesystem::path> files;
  bool missing = false;
  std::error_code ec;
  for (const auto& p : o.paths) {
    if (std::filesystem::is_directory(p, ec)) {
      std::vector<std::filesystem::path> found;
      // Looks at the folder itself, not at folders inside it, and takes regular files whose
      // extension is exactly ".json".
      for (const auto& entry : std::filesystem::directory_iterator(p, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
          found.push_back(entry.path());
      // Directory iteration has no defined order; sorting keeps the output the same from run to
      // run.
      std::sort(found.begin(), found.end());
      if (found.empty()) {
        err << "mirrorshot board check: " << p.string() << ": holds no board (*.json)\n";
        missing = true;
      }
      files.insert(files.end(), found.begin(), found.end());
    } else if (std::filesystem::exists(p, ec)) {
      // A file named directly is taken whatever its extension, and one named twice is checked and
      // counted twice.
      files.push_back(p);
    } else {
      err << "mirrorshot board check: " << p.string() << ": no such file or folder\n";
      missing = true;
    }
  }
  int bad = 0;
  for (const auto& f : files) {
    game::Board board;
    const std::vector<game::BoardError> faults = game::BoardLoader::CheckFile(f, &board);
    for (const auto& e : faults)
      out << f.string() << ": " << e.field() << ": " << e.problem() << '\n';
    // A board with format faults is neither measured nor solved, since its contents cannot be
    // relied on.
    if (!faults.empty()) {
      ++bad;
      continue;
    }
    const std::string size = std::to_string(board.width) + "x" + std::to_string(board.height) + ", " +
                             Counted(board.mirrors.size(), "mirror", "mirrors") + ", " +
                             Counted(board.enemies.size(), "enemy", "enemies");
    if (o.noSolve) {
      out << f.string() << ": ok (" << size << ")\n";
      continue;
    }
    const game::SolveResult r = game::Solver::Solve(board);
    if (r.solved) {
      out << f.string() << ": ok (" << size << ", solved in "
          << Counted(r.solution.shots.size(), "shot", "shots") << " and "
          << Counted(static_cast<uint64_t>(r.solution.totalTurns()), "turn", "turns") << ")\n";
    } else {
      // The solver names the board itself; the file is named once, as for every fault.
      std::string why = r.error;
      // The 2 covers the colon and the space. With board.file "a.json", the first 8 characters of
      // "a.json: no way" match and are erased, leaving "no way". A text with another start stays
      // whole.
      if (why.compare(0, board.file.size() + 2, board.file + ": ") == 0)
        why.erase(0, board.file.size() + 2);
      out << f.string() << ": map: " << why << " (" << size << ")\n";
      ++bad;
    }
    out.flush();
  }
  out << files.size() << (files.size() == 1 ? " board" : " boards") << " checked, " << bad
      << " with faults\n";
  if (missing)
    return 2;
  return bad ? 1 : 0;
}

// Builds the board in a private world and, for each shot, turns the plates, steps the world,
// traces the aim and copies the result into a panel. Turns and kills carry over to later shots.
// The solution must belong to this board, because its mirror and enemy numbers are used as indexes
// into the board's lists.
std::vector<BoardPanel> SolutionPanels(const game::Board& b, const game::Solution& solution) {
  engine::World world;
  world.CreateObject("AudioManager")->AddComponent<engine::AudioSource>();
  world.CreateObject("AudioManager2")->AddComponent<engine::AudioSource>();
  engine::GameObject* root = world.Instantiate(*game::BoardPrefab::Make(b, game::Templates::Bullet()));
  std::vector<engine::GameObject*> plates, enemies;
  // Plates and enemies are collected in board order, so a number from the solution picks the
  // matching object.
  for (size_t i = 0; i < b.mirrors.size(); ++i) {
    engine::Transform* m = root->transform().Find(game::BoardPrefab::MirrorName(static_cast<int>(i)));
    plates.push_back(game::BoardPrefab::Plate(m->gameObject()));
  }
  for (size_t i = 0; i < b.enemies.size(); ++i)
    enemies.push_back(
        &root->transform().Find(game::BoardPrefab::EnemyName(static_cast<int>(i)))->gameObject());
  engine::Transform* shooter = root->transform().Find("Shooter");
  shooter->gameObject().GetComponent<game::Reflection>()->setEnabled(false);  // traced here instead
  world.Step(0.02f);

  // Path points are stored relative to the centre of cell 0,0, with z flipped so that it grows
  // downwards. A point 2 greater in x and 3 smaller in z than this origin becomes (2, 3).
  const engine::Vec3 origin = game::BoardPrefab::CellCenter(b, {0, 0});
  BoardPanel state = BoardImage::AsLoaded(b);
  std::vector<BoardPanel> panels;
  for (const game::Shot& shot : solution.shots) {
    // Starts from the board as the previous shot left it. Facings and dead enemies carry over,
    // while turn marks, path and presses belong to this shot alone and are reset.
    BoardPanel p = state;
    p.turned.assign(b.mirrors.size(), false);
    p.path.clear();
    p.presses = 0;
    for (const game::Turn& t : shot.turns) {
      // A negative number becomes a huge one in this cast, so the single test below skips it
      // together with numbers past the end.
      const auto m = static_cast<size_t>(t.mirror);
      if (m >= plates.size())
        continue;
      // Facings wrap after four quarter turns: facing 3 turned by 2 gives (3 + 2) % 4 = 1. Several
      // turns of one mirror add up.
      p.facing[m] = static_cast<game::Facing>((static_cast<int>(p.facing[m]) + t.quarterTurns) % 4);
      p.turned[m] = true;
      p.presses += t.quarterTurns;
    }
    // Every plate is set from its facing, not just the turned ones, so the world matches the panel
    // from the first shot on.
    for (size_t m = 0; m < plates.size(); ++m)
      plates[m]->transform().setLocalEulerAngles({0, game::BoardPrefab::MirrorYaw(p.facing[m]), 0});
    // The trace asks the world's physics, so the step has to come after the plates are turned and
    // before the path is traced.
    world.Step(0.02f);
    game::AimPath path;
    game::AimTrace::Trace(world.physics(), {shooter->position(), shooter->forward()}, b.reflections,
                          b.maxLength, path);
    for (const engine::Vec3& v : path.points)
      p.path.emplace_back(v.x - origin.x, origin.z - v.z);
    p.target = shot.enemy;
    // Stored before the kill is marked below, so this panel still shows its target alive.
    panels.push_back(p);
    // The enemy this shot kills is gone for the next one.
    state = p;
    // A shot without a valid enemy number, such as -1, removes nothing. Otherwise the enemy is
    // marked dead for later panels and taken out of the world, with a step before the next trace.
    if (shot.enemy >= 0 && static_cast<size_t>(shot.enemy) < enemies.size()) {
      state.alive[static_cast<size_t>(shot.enemy)] = false;
      world.Destroy(enemies[static_cast<size_t>(shot.enemy)]);
      world.Step(0.02f);
    }
  }
  return panels;
}

int RunBoardShow(const BoardOptions& o, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::exists(o.file, ec)) {
    err << "mirrorshot board show: " << o.file.string() << ": no such file\n";
    return 2;
  }
  game::Board board;
  const std::vector<game::BoardError> faults = game::BoardLoader::CheckFile(o.file, &board);
  // A faulty board is not drawn at all. Its faults go to err here, whereas the check command
  // prints them to out as its result.
  if (!faults.empty()) {
    for (const auto& e : faults)
      err << o.file.string() << ": " << e.field() << ": " << e.problem() << '\n';
    return 2;
  }
  int code = 0;
  std::vector<BoardPanel> panels;
  if (o.solution) {
    const game::SolveResult r = game::Solver::Solve(board);
    if (r.solved) {
      panels = SolutionPanels(board, r.solution);
    } else {
      // Without a solution the picture is still written: the panel list stays empty and the 1 is
      // kept for the final exit code.
      err << "mirrorshot board show: " << r.error << "; drawing the board as loaded\n";
      code = 1;
    }
  }
  std::string error;
  if (!BoardImage::WritePng(board, panels, o.png, &error)) {
    err << "mirrorshot board show: " << error << '\n';
    return 1;
  }
  out << "wrote " << o.png.string() << " (" << board.width << "x" << board.height
      << (panels.empty() ? "" : ", " + Counted(panels.size(), "shot", "shots")) << ")\n";
  return code;
}

}  // namespace app
