// AdvertAdmobRewardedVideoController: AdMob rewarded load, show and event mapping.
#include "sdk/advertisement/admob/AdvertAdmobRewardedVideoController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/admob/AdmobHandlers.h"

namespace Kemb::advertisement::Admob {

using namespace engine::adclients;

AdvertAdmobRewardedVideoController::AdvertAdmobRewardedVideoController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_REWARDVIDEO;
  m_source = AdvertConstants::ADSOURCE_ADMOB;
  m_controllerName = TAG;
  m_testid = TEST_ID;
}

bool AdvertAdmobRewardedVideoController::load(engine::GameObject* gameObject,
                                              AdvertControllerListener* listener) {
  AdvertBaseController::load(gameObject, listener);
  if (m_state == STATE_LOADING)
    return true;
  m_state = STATE_LOADING;
  const std::string id(KEMBUtil::orEmpty(ID()));
  m_RewardedAd = AdMobRewardedAd::Create(id);
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "KEMBAdAdmobRewardVideoController load with " + id);
  auto life = lifeToken();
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
  baseOnRequest();
  return true;
}

bool AdvertAdmobRewardedVideoController::Loaded() {
  const bool base = AdvertBaseController::Loaded();
  return base && m_RewardedAd && m_RewardedAd->IsLoaded();
}

bool AdvertAdmobRewardedVideoController::show(engine::GameObject* gameObject,
                                              AdvertControllerListener* listener) {
  if (!AdvertBaseController::show(gameObject, listener))
    return false;
  m_RewardedAd->Show();
  return true;
}

bool AdvertAdmobRewardedVideoController::loadAndShow(engine::GameObject* gameObject,
                                                     AdvertControllerListener* listener) {
  return AdvertBaseController::loadAndShow(gameObject, listener);
}

bool AdvertAdmobRewardedVideoController::close() {
  AdvertBaseController::close();
  return true;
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
  baseOnError(args.Message);
}

void AdvertAdmobRewardedVideoController::HandleUserEarnedReward(const void*, const AdMobReward& args) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdReward");
  baseOnRewarded(args.toString());
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdClosed(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdClosed");
  baseOnFinish("AdClosed");
}

}  // namespace Kemb::advertisement::Admob
