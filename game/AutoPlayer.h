// A built-in player that plays through the real input path. Before each frame it looks at the
// scene and pushes pointer presses into the world's input as a person would: the start button
// in the menu; in a level, presses on the mirrors' cells (the drawn mirror or the cell around it,
// at their screen points through the main camera) for the solver's turns, then, once the shoot button has
// appeared, a press on it; on the win panel, the next-board button.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "game/Board.h"
#include "game/Solver.h"

namespace engine {
class World;
}

namespace game {

class GameManager;

class AutoPlayer {
 public:
  struct Win {
    long long number = 0;  // the level number the label shows (stored index + 1)
    std::string file;      // the board's file
    long shots = 0;        // shoot-button presses on this board
    long frames = 0;       // frames from the board's start to the win panel
  };

  explicit AutoPlayer(engine::World& world);

  // Called when a board starts, and when one is won; answer false to stop playing.
  std::function<void(const Board&)> onBoardStart;
  std::function<bool(const Win&)> onWin;
  // A board that takes longer than this many frames is given up.
  long maxFramesPerBoard = 60 * 50 * 3;

  // Looks at the scene and pushes this frame's input; call before each World::Step.
  void beforeFrame();
  // True once onWin asked to stop or the player gave up.
  bool stopped() const { return stopped_ || failed_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  long wins() const { return wins_; }

 private:
  void press(engine::Vec3 screen);
  bool pressButton(const std::string& name);
  void startBoard(GameManager& gm);
  void playBoard(GameManager& gm);
  void fail(const std::string& why);

  engine::World& world_;
  bool stopped_ = false;
  bool failed_ = false;
  std::string error_;
  long wins_ = 0;

  bool releasePending_ = false;
  engine::Vec3 lastPress_{};

  engine::Handle<GameManager> current_;
  std::map<std::string, SolveResult> plans_;  // by board file
  const SolveResult* plan_ = nullptr;
  Board board_;
  size_t shot_ = 0;
  std::vector<int> pressesLeft_;  // per mirror, for the current shot
  bool fired_ = false;
  int aliveBeforeShot_ = 0;
  long shots_ = 0;
  size_t mirrorPresses_ = 0;  // every mirror press so far (picks where on the cell to press)
  long frames_ = 0;
  long waitFrames_ = 0;
  bool reported_ = false;
};

}  // namespace game
