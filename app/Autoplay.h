// The built-in player. Before each frame it looks at the scene and pushes pointer presses into
// the world's input as a player would: the start button in the menu; in a level, presses on the
// mirrors (at their screen points through the main camera) for the solver's turns, then, once
// the shoot button has appeared, a press on it; on the win panel, the next-board button. It
// prints one line per board won and stops after the asked number of wins.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "game/Solver.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace game {
class GameManager;
}

namespace app {

class Autoplay {
 public:
  // Plays in `world`, writing one line per board won to `out`; `levels` < 0 plays on forever.
  Autoplay(engine::World& world, long levels, std::ostream& out);

  // Looks at the scene and pushes this frame's input; call before each World::Step.
  void beforeFrame();
  // True once the asked number of boards is won, or the player gave up.
  bool finished() const { return done_ || failed_; }
  bool failed() const { return failed_; }
  long wins() const { return wins_; }
  // 0 after the asked wins (or while still playing), 1 when the player gave up.
  int exitCode() const { return failed_ ? 1 : 0; }
  const std::string& error() const { return error_; }

  // A board that takes longer than this many frames is given up.
  long maxFramesPerBoard = 60 * 50 * 3;

 private:
  void press(engine::Vec3 screen);
  bool pressButton(const std::string& name);
  void startBoard(game::GameManager& gm);
  void playBoard(game::GameManager& gm);
  void fail(const std::string& why);
  long adsShownSoFar() const;

  engine::World& world_;
  long levels_;
  std::ostream& out_;
  bool done_ = false;
  bool failed_ = false;
  std::string error_;
  long wins_ = 0;

  bool releasePending_ = false;
  engine::Vec3 lastPress_{};

  engine::Handle<game::GameManager> current_;
  std::map<std::string, game::SolveResult> plans_;  // by board file
  const game::SolveResult* plan_ = nullptr;
  game::Board board_;
  size_t shot_ = 0;
  std::vector<int> pressesLeft_;  // per mirror, for the current shot
  bool fired_ = false;
  int aliveBeforeShot_ = 0;
  long shots_ = 0;
  long frames_ = 0;
  long waitFrames_ = 0;
  long adsAtStart_ = 0;
  bool reported_ = false;
};

}  // namespace app
