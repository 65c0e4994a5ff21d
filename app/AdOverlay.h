// What the window needs to know about ads on screen: the full-screen ads and banners currently
// showing, and a way to close one (the ad's close button).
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
};

}  // namespace app
