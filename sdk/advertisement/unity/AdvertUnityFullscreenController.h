// AdvertUnityFullscreenController: what a Unity Ads interstitial and a rewarded video placement
// share. A load asks the client to prepare the placement (reported as a request when the client
// took it; it does not while a preparation or its back-off runs); the controller asks whether its
// placement is ready, shows it and listens to the client's callbacks for its placement id. A
// placement without fill is simply never ready. The two kinds differ only in their type, their tag and
// whether a view watched to the end is rewarded.
#pragma once

#include "adclients/UnityAdsClient.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::Unity {

class AdvertUnityFullscreenController : public AdvertBaseController,
                                        public engine::adclients::UnityAdsListener {
 public:
  ~AdvertUnityFullscreenController() override;

  bool load(engine::GameObject* gameObject, AdvertControllerListener* listener) override;
  // Leaves the client's listener list: a replaced placement table hears no more callbacks.
  void retire() override;

  void OnUnityAdsReady(const std::string& placementId) override;
  void OnUnityAdsDidError(const std::string& message) override;
  void OnUnityAdsDidStart(const std::string& placementId) override;
  void OnUnityAdsDidFinish(const std::string& placementId,
                           engine::adclients::UnityShowResult showResult) override;

 protected:
  // Readiness is the client's.
  bool networkReady() override;
  void presentAd() override;

  // `type` is the ad type, `tag` the controller's log tag and name; `rewarded` makes a view
  // finished to the end report the reward before the finish.
  AdvertUnityFullscreenController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                  const std::optional<std::string>& appDesc, bool ifDebug, int32_t type,
                                  const char* tag, bool rewarded);

 private:
  const char* tag_;
  bool rewarded_;
};

}  // namespace Kemb::advertisement::Unity
