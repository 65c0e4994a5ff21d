// The autoplay command's reporting around the game's built-in player.
#include "app/Autoplay.h"

#include "engine/adclients/AdSimulator.h"

namespace app {

// Reports on the game's built-in player through hooks set here. Board start saves the running ad
// count, and a win subtracts it: 7 then and 9 now prints 2. beforeFrame drives the player and
// reports its giving up.
Autoplay::Autoplay(engine::World& world, long levels, std::ostream& out)
    : player_(world), levels_(levels), out_(out) {
  player_.onBoardStart = [this](const game::Board&) { adsAtStart_ = AdsShownSoFar(); };
  player_.onWin = [this](const game::AutoPlayer::Win& win) {
    out_ << "board " << win.number << " " << win.file << ": won, shots " << win.shots << ", frames "
         << win.frames << ", ads shown " << AdsShownSoFar() - adsAtStart_ << "\n";
    out_.flush();
    return levels_ < 0 || player_.wins() < levels_;
  };
}

long Autoplay::AdsShownSoFar() {
  long n = 0;
  for (const auto& call : engine::adclients::AdSimulator::instance().calls())
    if (call.operation == "interstitial.show" || call.operation == "rewarded.show")
      ++n;
  return n;
}

void Autoplay::beforeFrame() {
  player_.beforeFrame();
  // The player can still count as failed on later frames, so the flag keeps the message to one
  // line.
  if (player_.failed() && !reportedFailure_) {
    reportedFailure_ = true;
    out_ << "autoplay: " << player_.error() << "\n";
  }
}

}  // namespace app
