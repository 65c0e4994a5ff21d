// Listener interfaces of the simulated TopOn services (one listener per service) and the
// information object handed with some callbacks.
#pragma once

#include <string>

namespace engine::adclients {

// What the client knows about a shown ad; passed along, never needed by the SDK.
struct TopOnCallbackInfo {
  // Default used by the services, which pass a default-built object with their callbacks.
  std::string networkName = "TopOn";
  std::string adsourceId;
  // Builds the JSON by plain concatenation, so the values must not need escaping. A default object
  // gives {"network_name":"TopOn","adsource_id":""}.
  std::string toString() const {
    return "{\"network_name\":\"" + networkName + "\",\"adsource_id\":\"" + adsourceId + "\"}";
  }
};

// Receives the events of every banner placement, told apart by unitId. The service holds a plain
// pointer and does not own the listener, so the object must outlive its registration. All methods
// are pure virtual and must be implemented.
class TopOnBannerListener {
 public:
  virtual ~TopOnBannerListener() = default;
  virtual void onAdLoad(const std::string& unitId) = 0;
  virtual void onAdLoadFail(const std::string& unitId, const std::string& code,
                            const std::string& message) = 0;
  // Comes after the show call through a scheduled step, and only if the banner is still on screen
  // then.
  virtual void onAdImpress(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
  virtual void onAdClick(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
  virtual void onAdAutoRefresh(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
  // The banner stays on screen after this, and a later timer may still report a successful
  // refresh.
  virtual void onAdAutoRefreshFail(const std::string& unitId, const std::string& code,
                                   const std::string& message) = 0;
  virtual void onAdClose(const std::string& unitId) = 0;
  virtual void onAdCloseButtonTapped(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
};

// Receives the events of every interstitial placement. A successful show runs from
// onInterstitialAdShow to onInterstitialAdClose, with clicks reported separately.
class TopOnInterstitialListener {
 public:
  virtual ~TopOnInterstitialListener() = default;
  virtual void onInterstitialAdLoad(const std::string& unitId) = 0;
  virtual void onInterstitialAdLoadFail(const std::string& unitId, const std::string& code,
                                        const std::string& message) = 0;
  virtual void onInterstitialAdShow(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
  // Answers a show request for an ad that was not loaded, was already used or has expired; it
  // carries no error code.
  virtual void onInterstitialAdFailedToShow(const std::string& unitId) = 0;
  virtual void onInterstitialAdClose(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
  virtual void onInterstitialAdClick(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
  virtual void onInterstitialAdStartPlayingVideo(const std::string& unitId,
                                                 const TopOnCallbackInfo& callbackInfo) = 0;
  virtual void onInterstitialAdEndPlayingVideo(const std::string& unitId,
                                               const TopOnCallbackInfo& callbackInfo) = 0;
  virtual void onInterstitialAdFailedToPlayVideo(const std::string& unitId, const std::string& code,
                                                 const std::string& message) = 0;
};

// Receives the events of every rewarded placement; unitId tells which one an event belongs to.
class TopOnRewardedVideoListener {
 public:
  virtual ~TopOnRewardedVideoListener() = default;
  virtual void onRewardedVideoAdLoaded(const std::string& unitId) = 0;
  virtual void onRewardedVideoAdLoadFail(const std::string& unitId, const std::string& code,
                                         const std::string& message) = 0;
  virtual void onRewardedVideoAdPlayStart(const std::string& unitId,
                                          const TopOnCallbackInfo& callbackInfo) = 0;
  virtual void onRewardedVideoAdPlayEnd(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
  // Sent in place of a play start when no fresh video is cached, with the code "-1".
  virtual void onRewardedVideoAdPlayFail(const std::string& unitId, const std::string& code,
                                         const std::string& message) = 0;
  // Last callback of a play. isReward is true only when the video was watched to the end, and then
  // onReward has already been called.
  virtual void onRewardedVideoAdPlayClosed(const std::string& unitId, bool isReward,
                                           const TopOnCallbackInfo& callbackInfo) = 0;
  virtual void onRewardedVideoAdPlayClicked(const std::string& unitId,
                                            const TopOnCallbackInfo& callbackInfo) = 0;
  // Grant the reward either here or on a close with isReward true, not on both, since a full play
  // triggers the two.
  virtual void onReward(const std::string& unitId, const TopOnCallbackInfo& callbackInfo) = 0;
};

}  // namespace engine::adclients
