// The built-in player of `mirrorshot play --autoplay`: plays board after board through the real
// input path (game::AutoPlayer) and prints one line per board won, with the shots, the frames
// and the full-screen ads that opened since the previous line, by network (so the level-end ad,
// which opens after a win and before the next board, is counted on the next line); stops after
// the asked number of wins, then prints a closing line with the totals per network. It reads the
// simulated networks' counters, so a long session costs the same per win.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "game/AutoPlayer.h"

namespace engine {
class World;
}

namespace app {

class Autoplay {
 public:
  // Plays in `world`, writing one line per board won to `out`; `levels` < 0 plays on forever.
  Autoplay(engine::World& world, long levels, std::ostream& out);

  // Looks at the scene and pushes this frame's input; call before each World::Step.
  void beforeFrame();
  // True once the asked number of boards is won, or the player gave up.
  bool finished() const { return player_.stopped(); }
  bool failed() const { return player_.failed(); }
  long wins() const { return player_.wins(); }
  // 0 after the asked wins (or while still playing), 1 when the player gave up.
  int exitCode() const { return player_.failed() ? 1 : 0; }
  const std::string& error() const { return player_.error(); }
  // Writes the closing line: boards won and the ads opened over the whole run, per network.
  void finish();

 private:
  // Full-screen ads opened so far, per network (Admob, TopOn, Unity).
  using Opened = std::array<uint64_t, 3>;
  static Opened AdsOpenedSoFar();
  // "N" or "N (Admob a, Unity c)": the ads opened between two readings.
  static std::string Describe(const Opened& from, const Opened& to);

  game::AutoPlayer player_;
  long levels_;
  std::ostream& out_;
  Opened adsAtStart_{};  // when the run started
  Opened adsAtLine_{};   // when the previous line was written
  bool reportedFailure_ = false;
};

}  // namespace app
