// What the window needs to know about ads on screen: the full-screen ads and banners currently
// showing, a way to close one (the ad's close button), and where a press on an ad goes. The
// window hands every press on a banner's strip or on a full-screen ad's body to press(), never
// to the scene beneath.
#pragma once

#include <string>
#include <vector>

namespace app {

struct ShownAd {
  int id = 0;           // token passed back to close()
  std::string network;  // "AdMob", "TopOn", "Unity Ads"
  std::string kind;     // "Banner", "Interstitial", "RewardVideo", ...
  std::string unitId;
  bool banner = false;     // drawn as a strip instead of a full-screen overlay
  bool top = false;        // banner position
  double secondsLeft = 0;  // until it closes by itself (full-screen ads)
};

class AdOverlay {
 public:
  virtual ~AdOverlay() = default;
  virtual std::vector<ShownAd> showing() const = 0;
  virtual void close(int id) = 0;
  // A press on the ad `id` (a banner or a full-screen ad's body, not its close button).
  virtual void press(int id) = 0;
};

}  // namespace app
