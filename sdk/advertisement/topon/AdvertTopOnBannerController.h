// AdvertTopOnBannerController: a TopOn banner placement. The TopOn client holds the ad; the
// controller's load state says whether it is ready. A completed load shows the banner at the
// position its ad entry names ("TopCenter" at the top, anything else at the bottom).
#pragma once

#include "adclients/TopOnListeners.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::TopOn {

class AdvertTopOnBannerController : public AdvertBaseController,
                                    public engine::adclients::TopOnBannerListener {
 public:
  static constexpr const char* TAG = "TopOnBannerController adver";
  static constexpr const char* CFG_TAG_BANNERPOSITION = "bannerPosition";
  static constexpr const char* CFG_TAG_BP_BOTTOMCENTER = "BottomCenter";
  static constexpr const char* CFG_TAG_BP_TOPCENTER = "TopCenter";
  static constexpr int BANNER_HEIGHT_PX = 200;

  AdvertTopOnBannerController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                              const std::optional<std::string>& appDesc, bool ifDebug);
  ~AdvertTopOnBannerController() override;

  void retire() override;

  using CallbackInfo = engine::adclients::TopOnCallbackInfo;
  void onAdLoad(const std::string& unitId) override;
  void onAdLoadFail(const std::string& unitId, const std::string& code, const std::string& message) override;
  void onAdImpress(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  void onAdClick(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  void onAdAutoRefresh(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  void onAdAutoRefreshFail(const std::string& unitId, const std::string& code,
                           const std::string& message) override;
  void onAdClose(const std::string& unitId) override;
  void onAdCloseButtonTapped(const std::string& unitId, const CallbackInfo& callbackInfo) override;

 protected:
  bool requestsAds() const override { return true; }
  void requestAd() override;
  bool networkReady() override;
  void presentAd() override;
  void removeAd() override;
};

}  // namespace Kemb::advertisement::TopOn
