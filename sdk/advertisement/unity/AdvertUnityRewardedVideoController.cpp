// AdvertUnityRewardedVideoController: a rewarded video placement of Unity Ads.
#include "sdk/advertisement/unity/AdvertUnityRewardedVideoController.h"

#include "sdk/advertisement/AdvertConstants.h"

namespace Kemb::advertisement::Unity {

// Forwards the placement's configuration, app name, app description and debug flag to the
// fullscreen base class, and fixes the rewarded-video ad type, its own TAG and a final true; all
// behaviour stays in the base.
AdvertUnityRewardedVideoController::AdvertUnityRewardedVideoController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertUnityFullscreenController(cfgObj, appName, appDesc, ifDebug, AdvertConstants::ADTYPE_REWARDVIDEO,
                                      TAG, true) {}

}  // namespace Kemb::advertisement::Unity
