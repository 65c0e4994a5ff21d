// AdvertUnityRewardedVideoController: a Unity Ads rewarded video placement. It requests nothing: the client
// prepares its placements by itself; the controller asks whether its placement is ready, shows it
// and listens to the client's callbacks for its placement id.
#pragma once

#include "engine/adclients/UnityAdsClient.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::Unity {

class AdvertUnityRewardedVideoController : public AdvertBaseController,
                                           public engine::adclients::UnityAdsListener {
 public:
  static constexpr const char* TAG = "UnityRewardController adver";

  AdvertUnityRewardedVideoController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                     const std::optional<std::string>& appDesc, bool ifDebug);
  ~AdvertUnityRewardedVideoController() override;

  bool load(engine::GameObject* gameObject, AdvertControllerListener* listener) override;
  bool Loaded() override;
  bool show(engine::GameObject* gameObject, AdvertControllerListener* listener) override;

  void OnUnityAdsReady(const std::string& placementId) override;
  void OnUnityAdsDidError(const std::string& message) override;
  void OnUnityAdsDidStart(const std::string& placementId) override;
  void OnUnityAdsDidFinish(const std::string& placementId,
                           engine::adclients::UnityShowResult showResult) override;
};

}  // namespace Kemb::advertisement::Unity
