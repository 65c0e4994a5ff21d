// AdvertTopOnRouter: the one listener the SDK sets on each TopOn service. The client keeps a single
// listener per service, so the router hands every callback to the TopOn controllers of that
// service whose unit id equals the callback's unitId, found in a hash table by id (attach, detach
// and delivery cost the same whatever the number of units). Controllers of a placement table that
// a newer configuration replaced detach (AdvertBaseController::retire), so a callback reaches only
// the controllers of the table in force.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "adclients/TopOnListeners.h"

namespace Kemb {
class KEMBRuntime;
}

namespace Kemb::advertisement::TopOn {

class AdvertTopOnBannerController;
class AdvertTopOnInterstitialController;
class AdvertTopOnRewardedVideoController;

class AdvertTopOnRouter : public engine::adclients::TopOnBannerListener,
                          public engine::adclients::TopOnInterstitialListener,
                          public engine::adclients::TopOnRewardedVideoListener {
 public:
  // The router of the SDK runtime in force (KEMBRuntime).
  static AdvertTopOnRouter& instance();

  // Registers a controller under its unit id and (re)sets the router as the listener of its service.
  void attach(AdvertTopOnBannerController* c);
  void attach(AdvertTopOnInterstitialController* c);
  void attach(AdvertTopOnRewardedVideoController* c);
  // Forgets a controller that goes away or was retired.
  void detach(AdvertTopOnBannerController* c);
  void detach(AdvertTopOnInterstitialController* c);
  void detach(AdvertTopOnRewardedVideoController* c);

  using CallbackInfo = engine::adclients::TopOnCallbackInfo;

  void onAdLoad(const std::string& unitId) override;
  void onAdLoadFail(const std::string& unitId, const std::string& code, const std::string& message) override;
  void onAdImpress(const std::string& unitId, const CallbackInfo& info) override;
  void onAdClick(const std::string& unitId, const CallbackInfo& info) override;
  void onAdAutoRefresh(const std::string& unitId, const CallbackInfo& info) override;
  void onAdAutoRefreshFail(const std::string& unitId, const std::string& code,
                           const std::string& message) override;
  void onAdClose(const std::string& unitId) override;
  void onAdCloseButtonTapped(const std::string& unitId, const CallbackInfo& info) override;

  void onInterstitialAdLoad(const std::string& unitId) override;
  void onInterstitialAdLoadFail(const std::string& unitId, const std::string& code,
                                const std::string& message) override;
  void onInterstitialAdShow(const std::string& unitId, const CallbackInfo& info) override;
  void onInterstitialAdFailedToShow(const std::string& unitId) override;
  void onInterstitialAdClose(const std::string& unitId, const CallbackInfo& info) override;
  void onInterstitialAdClick(const std::string& unitId, const CallbackInfo& info) override;
  void onInterstitialAdStartPlayingVideo(const std::string& unitId, const CallbackInfo& info) override;
  void onInterstitialAdEndPlayingVideo(const std::string& unitId, const CallbackInfo& info) override;
  void onInterstitialAdFailedToPlayVideo(const std::string& unitId, const std::string& code,
                                         const std::string& message) override;

  void onRewardedVideoAdLoaded(const std::string& unitId) override;
  void onRewardedVideoAdLoadFail(const std::string& unitId, const std::string& code,
                                 const std::string& message) override;
  void onRewardedVideoAdPlayStart(const std::string& unitId, const CallbackInfo& info) override;
  void onRewardedVideoAdPlayEnd(const std::string& unitId, const CallbackInfo& info) override;
  void onRewardedVideoAdPlayFail(const std::string& unitId, const std::string& code,
                                 const std::string& message) override;
  void onRewardedVideoAdPlayClosed(const std::string& unitId, bool isReward,
                                   const CallbackInfo& info) override;
  void onRewardedVideoAdPlayClicked(const std::string& unitId, const CallbackInfo& info) override;
  void onReward(const std::string& unitId, const CallbackInfo& info) override;

 private:
  friend class Kemb::KEMBRuntime;  // the one owner
  AdvertTopOnRouter() = default;
  // Controllers of one service by unit id (several placements may use one unit).
  template <class C>
  using Routes = std::unordered_map<std::string, std::vector<C*>>;
  template <class C>
  static void add(Routes<C>& routes, C* c);
  template <class C>
  static void remove(Routes<C>& routes, C* c);
  template <class C, class Fn>
  static void forward(const Routes<C>& routes, const std::string& unitId, Fn fn);

  Routes<AdvertTopOnBannerController> m_banners;
  Routes<AdvertTopOnInterstitialController> m_interstitials;
  Routes<AdvertTopOnRewardedVideoController> m_rewarded;
};

}  // namespace Kemb::advertisement::TopOn
