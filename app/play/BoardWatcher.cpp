// Reloading the board of `play --board` when its file changes.
#include "app/play/BoardWatcher.h"

#include <ostream>

#include "game/BoardLoader.h"
#include "game/Solver.h"

namespace app {

BoardWatcher::BoardWatcher(std::filesystem::path file, std::function<void(game::Board)> apply,
                           std::ostream& out, Clock::duration interval)
    : file_(std::move(file)), apply_(std::move(apply)), out_(out), interval_(interval) {}

std::optional<BoardWatcher::Stamp> BoardWatcher::stamp() const {
  std::error_code ec;
  Stamp s;
  s.mtime = std::filesystem::last_write_time(file_, ec);
  if (ec)
    return std::nullopt;
  s.size = std::filesystem::file_size(file_, ec);
  if (ec)
    return std::nullopt;
  return s;
}

bool BoardWatcher::read(game::Board* board) {
  const std::vector<game::BoardError> faults = game::BoardLoader::CheckFile(file_, board);
  for (const auto& e : faults)
    out_ << file_.string() << ": " << e.field() << ": " << e.problem() << '\n';
  out_.flush();
  return faults.empty();
}

bool BoardWatcher::loadFirst(game::Board* board) {
  seen_ = stamp();
  lastLook_ = Clock::now();
  return read(board);
}

bool BoardWatcher::poll() {
  const auto now = Clock::now();
  if (interval_ > Clock::duration::zero() && now - lastLook_ < interval_)
    return false;
  lastLook_ = now;
  const std::optional<Stamp> s = stamp();
  if (!s || s == seen_)  // a file being replaced may be missing for a moment: look again later
    return false;
  seen_ = s;
  game::Board board;
  if (!read(&board)) {
    out_ << file_.string() << " changed but has faults: the board in play stays\n";
    return false;
  }
  // The board is solved as `board check` does: a save that leaves no way to clear it is said so
  // at once instead of being played until the autoplay gives up.
  const game::SolveResult solved = game::Solver::Solve(board);
  if (!solved.solved) {
    out_ << file_.string() << " changed but is unsolvable (" << solved.error
         << "): the board in play stays\n";
    out_.flush();
    return false;
  }
  out_ << file_.string() << " changed: the board is built again\n";
  out_.flush();
  apply_(std::move(board));
  return true;
}

}  // namespace app
