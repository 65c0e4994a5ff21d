// AdvertUnityInterstitialController: an interstitial placement of Unity Ads.
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"

#include "sdk/advertisement/AdvertConstants.h"

namespace Kemb::advertisement::Unity {

// Passes the shared controller what makes it an interstitial: the ad type, the tag for its log and
// name, and false, so a view watched to the end reports no reward.
AdvertUnityInterstitialController::AdvertUnityInterstitialController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertUnityFullscreenController(cfgObj, appName, appDesc, ifDebug, AdvertConstants::ADTYPE_INTERSTITIAL,
                                      TAG, false) {}

}  // namespace Kemb::advertisement::Unity
