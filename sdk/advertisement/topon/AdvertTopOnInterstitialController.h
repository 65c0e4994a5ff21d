// AdvertTopOnInterstitialController: a TopOn interstitial placement, loaded and shown through the
// client's interstitial service (the shared TopOn full-screen controller), with the mapping of
// that service's callbacks.
#pragma once

#include "adclients/TopOnListeners.h"
#include "sdk/advertisement/topon/AdvertTopOnFullscreenController.h"

namespace Kemb::advertisement::TopOn {

// Joins the shared TopOn full-screen controller with the interstitial listener interface, so one
// object both asks for an ad and hears what became of it. AdvertTopOnRouter is the listener set on
// the service, and it calls the methods here only while this controller is attached under the unit
// id of the callback.
class AdvertTopOnInterstitialController : public AdvertTopOnFullscreenController,
                                          public engine::adclients::TopOnInterstitialListener {
 public:
  static constexpr const char* TAG = "TopOnIntersController adver";

  AdvertTopOnInterstitialController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                    const std::optional<std::string>& appDesc, bool ifDebug);
  ~AdvertTopOnInterstitialController() override;

  // May run in the middle of a delivery: the router looks each controller up again before it calls
  // it.
  void retire() override;

  using CallbackInfo = engine::adclients::TopOnCallbackInfo;
  // Placements that share a unit id each get this call, whichever of them asked for the load.
  void onInterstitialAdLoad(const std::string& unitId) override;
  void onInterstitialAdLoadFail(const std::string& unitId, const std::string& code,
                                const std::string& message) override;
  void onInterstitialAdShow(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  // Brings the unit id alone; unlike the load and video failures there is no code or message to
  // pass on.
  void onInterstitialAdFailedToShow(const std::string& unitId) override;
  void onInterstitialAdClose(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  void onInterstitialAdClick(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  void onInterstitialAdStartPlayingVideo(const std::string& unitId,
                                         const CallbackInfo& callbackInfo) override;
  void onInterstitialAdEndPlayingVideo(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  void onInterstitialAdFailedToPlayVideo(const std::string& unitId, const std::string& code,
                                         const std::string& message) override;
};

}  // namespace Kemb::advertisement::TopOn
