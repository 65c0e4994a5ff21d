// Watches the board file of `play --board`: when its modification time or size changes it is
// read again, checked and solved; a good board is handed to `apply` (which rebuilds the level),
// one with faults is reported with every fault and one that cannot be solved is reported as
// "unsolvable"; for either, the board in play stays.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>

#include "game/Board.h"

namespace app {

class BoardWatcher {
 public:
  using Clock = std::chrono::steady_clock;

  // `interval`: least real time between two looks at the file (zero: every poll).
  BoardWatcher(std::filesystem::path file, std::function<void(game::Board)> apply, std::ostream& out,
               Clock::duration interval = std::chrono::milliseconds(300));

  // Reads the file once; false (faults on `out`) when it is not a good board.
  bool loadFirst(game::Board* board);
  // Looks at the file (at most once per interval); answers true when a changed, good board was
  // applied.
  bool poll();

 private:
  struct Stamp {
    std::filesystem::file_time_type mtime{};
    uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> stamp() const;
  bool read(game::Board* board);

  std::filesystem::path file_;
  std::function<void(game::Board)> apply_;
  std::ostream& out_;
  Clock::duration interval_;
  Clock::time_point lastLook_{};
  std::optional<Stamp> seen_;
};

}  // namespace app
