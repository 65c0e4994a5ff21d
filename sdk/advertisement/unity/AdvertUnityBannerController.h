// AdvertUnityBannerController: a Unity Ads banner placement, always at the top centre. Its load and
// show options carry the controller's callbacks; close hides and destroys the banner.
#pragma once

#include "adclients/UnityAdsClient.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::Unity {

class AdvertUnityBannerController : public AdvertBaseController {
 public:
  static constexpr const char* TAG = "UnityBannerController adver";

  AdvertUnityBannerController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                              const std::optional<std::string>& appDesc, bool ifDebug);

 protected:
  bool requestsAds() const override { return true; }
  void requestAd() override;
  bool networkReady() override;
  void presentAd() override;
  void removeAd() override;

 private:
  void OnUnityAdsReady();
  void OnUnityAdsDidError(const std::string& message);
  void OnUnityAdsDidStart();
  void OnUnityAdsDidFinish();

  engine::adclients::UnityBannerOptions m_options;
  engine::adclients::UnityBannerLoadOptions m_loadOptions;
};

}  // namespace Kemb::advertisement::Unity
