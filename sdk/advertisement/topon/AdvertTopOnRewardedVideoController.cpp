// AdvertTopOnRewardedVideoController: TopOn rewarded-video load, play and callback mapping.
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"

#include <map>

#include "engine/adclients/TopOnClient.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"

namespace Kemb::advertisement::TopOn {

using namespace engine::adclients;

AdvertTopOnRewardedVideoController::AdvertTopOnRewardedVideoController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_REWARDVIDEO;
  m_source = AdvertConstants::ADSOURCE_TOPON;
  m_controllerName = TAG;
  AdvertTopOnRouter::instance().attach(this);
}

AdvertTopOnRewardedVideoController::~AdvertTopOnRewardedVideoController() {
  AdvertTopOnRouter::instance().detach(this);
}

void AdvertTopOnRewardedVideoController::retire() {
  AdvertTopOnRouter::instance().detach(this);
}

bool AdvertTopOnRewardedVideoController::load(engine::GameObject* gameObject,
                                              AdvertControllerListener* listener) {
  AdvertBaseController::load(gameObject, listener);
  if (m_state == STATE_LOADING)
    return true;
  m_state = STATE_LOADING;
  const std::string id(KEMBUtil::orEmpty(ID()));
  TopOnClient::instance().rewardedVideo().loadVideoAd(id, std::map<std::string, std::string>{});
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "KEMBTopOnRewardVideoController load with " + id);
  baseOnRequest();
  return true;
}

bool AdvertTopOnRewardedVideoController::Loaded() {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG,
                    std::string("KEMBTopOnRewardVideoController ID ")
                        .append(KEMBUtil::orEmpty(ID()))
                        .append(" isLoaded called state ")
                        .append(std::to_string(m_state)));
  const bool base = AdvertBaseController::Loaded();
  return base && m_state == STATE_LOADED;
}

bool AdvertTopOnRewardedVideoController::show(engine::GameObject* gameObject,
                                              AdvertControllerListener* listener) {
  if (!AdvertBaseController::show(gameObject, listener))
    return false;
  TopOnClient::instance().rewardedVideo().showAd(std::string(KEMBUtil::orEmpty(ID())));
  return true;
}

bool AdvertTopOnRewardedVideoController::loadAndShow(engine::GameObject* gameObject,
                                                     AdvertControllerListener* listener) {
  return AdvertBaseController::loadAndShow(gameObject, listener);
}

bool AdvertTopOnRewardedVideoController::close() {
  AdvertBaseController::close();
  return true;
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdLoaded(const std::string& unitId) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "RewardVideo onInteractionAdLoad " + unitId);
  baseOnLoaded();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdLoadFail(const std::string&, const std::string&,
                                                                   const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "RewardVideo onError message " + message);
  baseOnError(message);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayStart(const std::string& unitId,
                                                                    const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdShow " + unitId);
  baseOnShowed();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayEnd(const std::string& unitId,
                                                                  const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Developer onRewardedVideoAdPlayEnd------ " + unitId);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayFail(const std::string&, const std::string&,
                                                                   const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "Rewardvideo onErrorShow message " + message);
  baseOnError(message);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayClosed(const std::string& unitId, bool,
                                                                     const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdClosed " + unitId);
  baseOnFinish("onRewardedVideoAdPlayClosed");
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayClicked(const std::string& unitId,
                                                                      const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdClicked " + unitId);
  baseOnClicked();
}

void AdvertTopOnRewardedVideoController::onReward(const std::string& unitId, const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdReward " + unitId);
  baseOnRewarded("onReward");
}

}  // namespace Kemb::advertisement::TopOn
