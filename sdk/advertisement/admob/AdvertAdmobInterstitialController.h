// AdvertAdmobInterstitialController: an AdMob interstitial unit. A fresh interstitial object is
// made for every load; its events become the base's ad events.
#pragma once

#include <memory>

#include "adclients/AdEvent.h"
#include "adclients/AdMobInterstitialAd.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::Admob {

// Declares an ad unit whose readiness comes from the ad object itself: networkReady asks the
// object, not a state kept here. The overrides are the steps of a request and a show, and the
// private handlers carry the object's events back to the base.
class AdvertAdmobInterstitialController : public AdvertBaseController {
 public:
  static constexpr const char* TAG = "AdmobIntersController";
  static constexpr const char* TEST_ID = "ca-app-pub-3940256099942544/1033173712";

  AdvertAdmobInterstitialController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                    const std::optional<std::string>& appDesc, bool ifDebug);

  // The current ad object (tests).
  const std::shared_ptr<engine::adclients::AdMobInterstitialAd>& interstitialAd() const {
    return m_InterstitialAd;
  }

 protected:
  bool requestsAds() const override { return true; }
  void requestAd() override;
  bool networkReady() override;
  void presentAd() override;

 private:
  // The signatures must match what bindHandler takes: a sender pointer and one const reference to
  // the event's argument type. Only the failure event carries AdErrorEventArgs.
  void HandleOnAdLoaded(const void* sender, const engine::adclients::AdEventArgs& args);
  void HandleOnAdFailedToLoad(const void* sender, const engine::adclients::AdErrorEventArgs& args);
  void HandleOnAdOpened(const void* sender, const engine::adclients::AdEventArgs& args);
  void HandleOnAdClosed(const void* sender, const engine::adclients::AdEventArgs& args);
  void HandleOnAdLeavingApplication(const void* sender, const engine::adclients::AdEventArgs& args);

  // Null until the first requestAd, then replaced by each later one.
  std::shared_ptr<engine::adclients::AdMobInterstitialAd> m_InterstitialAd;
};

}  // namespace Kemb::advertisement::Admob
