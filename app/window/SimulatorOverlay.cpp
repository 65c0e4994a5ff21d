// The window's view of the simulated ad networks.
#include "app/window/SimulatorOverlay.h"

#include "adclients/AdSimulator.h"
#include "sdk/KEMBAdStatus.h"

namespace app {

using engine::adclients::AdSimulator;

std::vector<ShownAd> SimulatorOverlay::showing() const {
  std::vector<ShownAd> out;
  for (const auto& a : AdSimulator::instance().showing()) {
    ShownAd s;
    s.id = static_cast<int>(a.token);
    s.network = a.network == "Unity" ? "Unity Ads" : a.network == "Admob" ? "AdMob" : a.network;
    // Unity Ads does not know how the app shows a placement: the controller's type says.
    s.kind = a.type == "FullScreen" ? Kemb::KEMBAdStatus::adTypeOf(a.network, a.unitId) : a.type;
    s.unitId = a.unitId;
    s.banner = a.type == "Banner";
    s.top = a.position == "Top";
    s.secondsLeft = a.secondsLeft;
    out.push_back(std::move(s));
  }
  return out;
}

void SimulatorOverlay::close(int id) {
  AdSimulator::instance().closeShown(static_cast<uint64_t>(id));
}

void SimulatorOverlay::press(int id) {
  AdSimulator::instance().press(static_cast<uint64_t>(id));
}

}  // namespace app
