// AdvertUnityBannerController: a Unity Ads banner placement, always at the top centre. Its load and
// show options carry the controller's callbacks; close hides and destroys the banner.
#pragma once

#include "engine/adclients/UnityAdsClient.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::Unity {

class AdvertUnityBannerController : public AdvertBaseController {
 public:
  static constexpr const char* TAG = "UnityBannerController adver";

  AdvertUnityBannerController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                              const std::optional<std::string>& appDesc, bool ifDebug);

  bool load(engine::GameObject* gameObject, AdvertControllerListener* listener) override;
  bool Loaded() override;
  bool show(engine::GameObject* gameObject, AdvertControllerListener* listener) override;
  bool loadAndShow(engine::GameObject* gameObject, AdvertControllerListener* listener) override;
  bool close() override;

 private:
  void OnUnityAdsReady();
  void OnUnityAdsDidError(const std::string& message);
  void OnUnityAdsDidStart();
  void OnUnityAdsDidFinish();

  engine::adclients::UnityBannerOptions m_options;
  engine::adclients::UnityBannerLoadOptions m_loadOptions;
};

}  // namespace Kemb::advertisement::Unity
