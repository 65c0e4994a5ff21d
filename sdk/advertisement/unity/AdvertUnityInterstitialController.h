// AdvertUnityInterstitialController: an interstitial placement of Unity Ads (see
// AdvertUnityFullscreenController).
#pragma once

#include "sdk/advertisement/unity/AdvertUnityFullscreenController.h"

namespace Kemb::advertisement::Unity {

// Gives the shared Unity full-screen controller its interstitial form, adding only a tag and a
// constructor.
class AdvertUnityInterstitialController : public AdvertUnityFullscreenController {
 public:
  // The base keeps this pointer and not a copy, so the text must live as long as the program, as a
  // literal does.
  static constexpr const char* TAG = "UnityIntersController adver";

  AdvertUnityInterstitialController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                    const std::optional<std::string>& appDesc, bool ifDebug);
};

}  // namespace Kemb::advertisement::Unity
