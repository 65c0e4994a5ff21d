// AdvertAdmobRewardedVideoController: AdMob rewarded load, show and event mapping.
#include "sdk/advertisement/admob/AdvertAdmobRewardedVideoController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/admob/AdmobHandlers.h"

namespace Kemb::advertisement::Admob {

using namespace engine::adclients;

// Loads and shows one AdMob rewarded ad and passes its events on to the base, including the earned
// reward and a failure to show. requestAd creates the ad, binds the handlers and starts the load,
// while networkReady and presentAd work on the ad created last. The reward and the closing are
// separate events with separate reports, so a closed ad does not by itself mean that a reward was
// earned.
AdvertAdmobRewardedVideoController::AdvertAdmobRewardedVideoController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_REWARDVIDEO;
  m_source = AdvertConstants::ADSOURCE_ADMOB;
  m_controllerName = TAG;
  m_testid = TEST_ID;
}

void AdvertAdmobRewardedVideoController::requestAd() {
  // The previous rewarded ad is replaced, not destroyed: its handlers stay attached.
  const std::string id(KEMBUtil::orEmpty(ID()));
  // Assigning here gives up this controller's share of the previous ad. If something else keeps
  // that ad alive, its events still reach the same handlers, which ignore the sender and so do not
  // tell old from new.
  m_RewardedAd = AdMobRewardedAd::Create(id);
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "KEMBAdAdmobRewardVideoController load with " + id);
  auto life = lifeToken();
  // Bound before the load starts, so that even an immediate answer is handled. The shared life
  // watch stops the calls once the controller is gone.
  m_RewardedAd->OnAdLoaded +=
      bindHandler(life, this, &AdvertAdmobRewardedVideoController::HandleRewardedAdLoaded);
  m_RewardedAd->OnAdFailedToLoad +=
      bindHandler(life, this, &AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToLoad);
  m_RewardedAd->OnAdOpening +=
      bindHandler(life, this, &AdvertAdmobRewardedVideoController::HandleRewardedAdOpening);
  m_RewardedAd->OnAdFailedToShow +=
      bindHandler(life, this, &AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToShow);
  m_RewardedAd->OnUserEarnedReward +=
      bindHandler(life, this, &AdvertAdmobRewardedVideoController::HandleUserEarnedReward);
  m_RewardedAd->OnAdClosed +=
      bindHandler(life, this, &AdvertAdmobRewardedVideoController::HandleRewardedAdClosed);
  m_RewardedAd->LoadAd(AdMobRequest::Builder().Build());
}

bool AdvertAdmobRewardedVideoController::networkReady() {
  // False before the first request; afterwards only the newest ad is asked, even if an earlier one
  // had finished loading.
  return m_RewardedAd && m_RewardedAd->IsLoaded();
}

void AdvertAdmobRewardedVideoController::presentAd() {
  // The pointer is used untested, so a request must have come first.
  m_RewardedAd->Show();
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdLoaded(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "RewardVideo onInteractionAdLoad");
  baseOnLoaded();
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToLoad(const void*,
                                                                      const AdErrorEventArgs& args) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "RewardVideo onError message " + args.Message);
  baseOnError(args.Message);
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdOpening(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdShow");
  baseOnShowed();
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToShow(const void*,
                                                                      const AdErrorEventArgs& args) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "Rewardvideo onErrorShow message " + args.Message);
  // A failed show reaches the base through the same call as a failed load; only the log line tells
  // the two apart.
  baseOnError(args.Message);
}

void AdvertAdmobRewardedVideoController::HandleUserEarnedReward(const void*, const AdMobReward& args) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdReward");
  // The reward is handed on as text made from the event's arguments, not as separate values.
  baseOnRewarded(args.toString());
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdClosed(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdClosed");
  baseOnFinish("AdClosed");
}

}  // namespace Kemb::advertisement::Admob
