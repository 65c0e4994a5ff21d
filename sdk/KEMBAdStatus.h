// KEMBAdStatus: what the ad mediation is doing, as text for the window's inspector (F2) and
// `mirrorshot ads status`: each placement of the table in force with its type, play model and
// gates, the level-end pacing state (countdown, cooling left) where the game-box configuration
// sets one, every controller (network, unit id, state idle / loading / loaded / showing / failed,
// load date and age, shows left, last error), and per network the requests, fills and fill rate
// so far (from the ad clients' counters).
#pragma once

#include <string>
#include <vector>

namespace Kemb {

class KEMBAdStatus {
 public:
  // The report as lines; a note line when the ad manager does not exist yet.
  static std::vector<std::string> lines();
  // The lines joined with newlines (and one at the end).
  static std::string text();
  // The ad type name ("Interstitial", "RewardVideo", ...) of the full-screen controller of the
  // table in force serving `unitId` of `source`; "Interstitial" when none does.
  static std::string adTypeOf(const std::string& source, const std::string& unitId);
};

}  // namespace Kemb
