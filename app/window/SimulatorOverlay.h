// The simulated ad networks' on-screen ads as the window draws them: full-screen ads and
// banners showing now, their close button, and a press on an ad's body (the network's click).
#pragma once

#include "app/window/AdOverlay.h"

namespace app {

class SimulatorOverlay : public AdOverlay {
 public:
  std::vector<ShownAd> showing() const override;
  void close(int id) override;
  void press(int id) override;
};

}  // namespace app
