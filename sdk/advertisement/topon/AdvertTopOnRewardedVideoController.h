// AdvertTopOnRewardedVideoController: a TopOn rewarded-video placement, loaded and played through
// the client's rewarded-video service (the shared TopOn full-screen controller), with the mapping
// of that service's callbacks.
#pragma once

#include "adclients/TopOnListeners.h"
#include "sdk/advertisement/topon/AdvertTopOnFullscreenController.h"

namespace Kemb::advertisement::TopOn {

// Joins the shared TopOn full-screen controller with the rewarded-video listener interface. Load
// and show go out through the base, and the outcomes come back from AdvertTopOnRouter, which finds
// the controller by its unit id while it is attached.
class AdvertTopOnRewardedVideoController : public AdvertTopOnFullscreenController,
                                           public engine::adclients::TopOnRewardedVideoListener {
 public:
  static constexpr const char* TAG = "TopOnRewaredController adver";

  AdvertTopOnRewardedVideoController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                     const std::optional<std::string>& appDesc, bool ifDebug);
  ~AdvertTopOnRewardedVideoController() override;

  // Adds a log line with the id and state to the base's answer, and changes nothing in it.
  bool Loaded() override;
  // Detaches from the router; the destructor does so again, which is harmless for a controller
  // already gone from the table.
  void retire() override;

  using CallbackInfo = engine::adclients::TopOnCallbackInfo;
  void onRewardedVideoAdLoaded(const std::string& unitId) override;
  void onRewardedVideoAdLoadFail(const std::string& unitId, const std::string& code,
                                 const std::string& message) override;
  void onRewardedVideoAdPlayStart(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  void onRewardedVideoAdPlayEnd(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  void onRewardedVideoAdPlayFail(const std::string& unitId, const std::string& code,
                                 const std::string& message) override;
  // A close reports no reward, whatever isReward says.
  void onRewardedVideoAdPlayClosed(const std::string& unitId, bool isReward,
                                   const CallbackInfo& callbackInfo) override;
  void onRewardedVideoAdPlayClicked(const std::string& unitId, const CallbackInfo& callbackInfo) override;
  // The one callback that reports the reward to the base.
  void onReward(const std::string& unitId, const CallbackInfo& callbackInfo) override;
};

}  // namespace Kemb::advertisement::TopOn
