// The autoplay command's reporting around the game's built-in player.
#include "app/play/Autoplay.h"

#include "adclients/AdSimulator.h"
#include "app/CountedText.h"

namespace app {

namespace {
// Reports on the built-in player as it runs: beforeFrame drives it and passes on its failure, its
// win callback prints a line, and finish prints the totals. Ad numbers are differences between
// snapshots of the simulator's running counters, one fixed at construction and one moved on at
// each win.
constexpr std::array<const char*, 3> kNetworks{"Admob", "TopOn", "Unity"};
}

Autoplay::Autoplay(engine::World& world, long levels, std::ostream& out)
    : player_(world), levels_(levels), out_(out) {
  adsAtStart_ = adsAtLine_ = AdsOpenedSoFar();
  // The callback captures `this`, so the object must stay where it was built. Its answer says
  // whether to play on.
  player_.onWin = [this](const game::AutoPlayer::Win& win) {
    const Opened now = AdsOpenedSoFar();
    out_ << "board " << win.number << " " << win.file << ": won, shots " << win.shots << ", frames "
         << win.frames << ", ads shown " << Describe(adsAtLine_, now) << "\n";
    out_.flush();
    adsAtLine_ = now;
    return levels_ < 0 || player_.wins() < levels_;
  };
}

// From {1,0,2} to {3,0,3} this gives "3 (Admob 2, Unity 1)"; with no new ads it gives "0". The
// subtraction is unsigned, so `to` must be the later reading.
std::string Autoplay::Describe(const Opened& from, const Opened& to) {
  uint64_t total = 0;
  std::string byNetwork;
  for (size_t i = 0; i < kNetworks.size(); ++i) {
    const uint64_t n = to[i] - from[i];
    total += n;
    if (n)
      byNetwork += std::string(byNetwork.empty() ? " (" : ", ") + kNetworks[i] + " " + std::to_string(n);
  }
  if (!byNetwork.empty())
    byNetwork += ")";
  return std::to_string(total) + byNetwork;
}

// Counting from adsAtStart_ includes ads opened after the last win line.
void Autoplay::finish() {
  const Opened now = AdsOpenedSoFar();
  std::string perNetwork;
  for (size_t i = 0; i < kNetworks.size(); ++i)
    perNetwork += std::string(i ? ", " : "") + kNetworks[i] + " " + std::to_string(now[i] - adsAtStart_[i]);
  uint64_t total = 0;
  for (size_t i = 0; i < kNetworks.size(); ++i)
    total += now[i] - adsAtStart_[i];
  out_ << "autoplay: " << Counted(static_cast<uint64_t>(player_.wins()), "board", "boards")
       << " won, ads shown " << total << " (" << perNetwork << ")\n";
  out_.flush();
}

Autoplay::Opened Autoplay::AdsOpenedSoFar() {
  Opened out{};
  for (size_t i = 0; i < kNetworks.size(); ++i)
    out[i] = engine::adclients::AdSimulator::instance().counters(kNetworks[i]).opened;
  return out;
}

void Autoplay::beforeFrame() {
  player_.beforeFrame();
  // The player stays failed on later frames, so the flag keeps the error to one line.
  if (player_.failed() && !reportedFailure_) {
    reportedFailure_ = true;
    out_ << "autoplay: " << player_.error() << "\n";
  }
}

}  // namespace app
