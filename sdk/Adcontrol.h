// Adcontrol: the SDK's boot object. The first one created registers itself as the one instance and
// survives scene loads; a later copy (a reloaded scene) destroys its own scene object. At start-up
// it starts the SDK and asks for the level-end interstitial, the banner and the rewarded video.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"

namespace Kemb {

class Adcontrol : public engine::Component {
 public:
  static constexpr const char* BANNER_PLACEMENT = "banner_position";
  static constexpr const char* INTERSTITIAL_PLACEMENT = "levelend_it";
  static constexpr const char* REWARDVIDEO_PLACEMENT = "gethint_rv";

  // The one live boot object (reads as empty once destroyed).
  static inline engine::Handle<Adcontrol> instance;

  // Single-instance rule.
  void Awake() override;
  // Keeps the object across scene loads, starts the SDK and requests the first ads.
  void Start() override;

  // Loads "levelend_it" unless it is loaded already.
  void RequestInterstitial();
  // Loads "banner_position" unless it is loaded already.
  void RequestBanner();
  // Loads "gethint_rv" unless it is loaded already.
  void RequestRewardBasedVideo();
  // Do nothing (kept for the scene's buttons).
  void ShowInterstitial() {}
  void ShowRewardBasedVideo() {}
};

}  // namespace Kemb
