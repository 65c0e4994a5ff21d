// AdvertUnityRewardedVideoController: a rewarded video placement of Unity Ads (see
// AdvertUnityFullscreenController).
#pragma once

#include "sdk/advertisement/unity/AdvertUnityFullscreenController.h"

namespace Kemb::advertisement::Unity {

class AdvertUnityRewardedVideoController : public AdvertUnityFullscreenController {
 public:
  static constexpr const char* TAG = "UnityRewardController adver";

  AdvertUnityRewardedVideoController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                     const std::optional<std::string>& appDesc, bool ifDebug);
};

}  // namespace Kemb::advertisement::Unity
