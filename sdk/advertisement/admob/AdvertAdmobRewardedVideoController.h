// AdvertAdmobRewardedVideoController: an AdMob rewarded unit. Every load makes a fresh rewarded ad;
// the previous one is replaced without being destroyed and its handlers stay attached.
#pragma once

#include <memory>

#include "adclients/AdEvent.h"
#include "adclients/AdMobRewardedAd.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::Admob {

// Declares an ad unit that, besides load, show and close, also handles a reward and a failure to
// show. Requests, readiness and showing all go through the single ad pointer, which refers to the
// latest ad, while the handlers may still be called by an earlier one.
class AdvertAdmobRewardedVideoController : public AdvertBaseController {
 public:
  static constexpr const char* TAG = "AdmobRewaredController";
  static constexpr const char* TEST_ID = "ca-app-pub-3940256099942544/1033173712";

  AdvertAdmobRewardedVideoController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                     const std::optional<std::string>& appDesc, bool ifDebug);

  // The current ad object (tests).
  const std::shared_ptr<engine::adclients::AdMobRewardedAd>& rewardedAd() const { return m_RewardedAd; }

 protected:
  bool requestsAds() const override { return true; }
  void requestAd() override;
  bool networkReady() override;
  void presentAd() override;

 private:
  void HandleRewardedAdLoaded(const void* sender, const engine::adclients::AdEventArgs& args);
  void HandleRewardedAdFailedToLoad(const void* sender, const engine::adclients::AdErrorEventArgs& args);
  void HandleRewardedAdOpening(const void* sender, const engine::adclients::AdEventArgs& args);
  // Takes the same argument type as the load failure, so binding it to the wrong event would still
  // compile.
  void HandleRewardedAdFailedToShow(const void* sender, const engine::adclients::AdErrorEventArgs& args);
  // The only handler here whose argument describes a reward; its type must match
  // OnUserEarnedReward for bindHandler to fit.
  void HandleUserEarnedReward(const void* sender, const engine::adclients::AdMobReward& args);
  void HandleRewardedAdClosed(const void* sender, const engine::adclients::AdEventArgs& args);

  // Null until the first request. It is shared ownership, so replacing it ends the old ad only if
  // nobody else holds it.
  std::shared_ptr<engine::adclients::AdMobRewardedAd> m_RewardedAd;
};

}  // namespace Kemb::advertisement::Admob
