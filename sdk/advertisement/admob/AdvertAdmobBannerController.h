// AdvertAdmobBannerController: an AdMob banner unit. Every load makes a fresh banner view at the
// bottom of the screen (the previous one is destroyed); the view shows itself once loaded, and
// close destroys it.
#pragma once

#include <memory>

#include "adclients/AdEvent.h"
#include "adclients/AdMobBannerView.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::Admob {

class AdvertAdmobBannerController : public AdvertBaseController {
 public:
  static constexpr const char* TAG = "AdmobBannerController";
  static constexpr const char* TEST_ID = "ca-app-pub-3940256099942544/6300978111";

  AdvertAdmobBannerController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                              const std::optional<std::string>& appDesc, bool ifDebug);

  // The current banner view (tests).
  const std::shared_ptr<engine::adclients::AdMobBannerView>& bannerView() const { return m_BannerAd; }

 protected:
  // A banner shows itself once loaded: no readiness of its own and no show call.
  bool requestsAds() const override { return true; }
  void requestAd() override;
  void removeAd() override;

 private:
  void HandleOnAdLoaded(const void* sender, const engine::adclients::AdEventArgs& args);
  void HandleOnAdFailedToLoad(const void* sender, const engine::adclients::AdErrorEventArgs& args);
  void HandleOnAdOpened(const void* sender, const engine::adclients::AdEventArgs& args);
  void HandleOnAdClosed(const void* sender, const engine::adclients::AdEventArgs& args);
  void HandleOnAdLeavingApplication(const void* sender, const engine::adclients::AdEventArgs& args);
  // True when a loaded or failed event is the banner's own refresh, not the answer to the last load.
  bool answersRefresh();

  std::shared_ptr<engine::adclients::AdMobBannerView> m_BannerAd;
  bool m_awaitingAnswer = false;  // the last load's answer has not arrived yet
};

}  // namespace Kemb::advertisement::Admob
