// AdvertTopOnInterstitialController: TopOn interstitial load, show and callback mapping.
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"

#include <map>

#include "engine/adclients/TopOnClient.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"

namespace Kemb::advertisement::TopOn {

using namespace engine::adclients;

AdvertTopOnInterstitialController::AdvertTopOnInterstitialController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_INTERSTITIAL;
  m_source = AdvertConstants::ADSOURCE_TOPON;
  m_controllerName = TAG;
  AdvertTopOnRouter::instance().attach(this);
}

AdvertTopOnInterstitialController::~AdvertTopOnInterstitialController() {
  AdvertTopOnRouter::instance().detach(this);
}

void AdvertTopOnInterstitialController::retire() {
  AdvertTopOnRouter::instance().detach(this);
}

bool AdvertTopOnInterstitialController::load(engine::GameObject* gameObject,
                                             AdvertControllerListener* listener) {
  AdvertBaseController::load(gameObject, listener);
  if (m_state == STATE_LOADING)
    return true;
  m_state = STATE_LOADING;
  const std::string id(KEMBUtil::orEmpty(ID()));
  TopOnClient::instance().interstitial().loadInterstitialAd(id, std::map<std::string, std::string>{});
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "KEMBTopOnInterstitialController load with " + id);
  baseOnRequest();
  return true;
}

bool AdvertTopOnInterstitialController::Loaded() {
  const bool base = AdvertBaseController::Loaded();
  return base && m_state == STATE_LOADED;
}

bool AdvertTopOnInterstitialController::show(engine::GameObject* gameObject,
                                             AdvertControllerListener* listener) {
  if (!AdvertBaseController::show(gameObject, listener))
    return false;
  TopOnClient::instance().interstitial().showInterstitialAd(std::string(KEMBUtil::orEmpty(ID())));
  return true;
}

bool AdvertTopOnInterstitialController::loadAndShow(engine::GameObject* gameObject,
                                                    AdvertControllerListener* listener) {
  return AdvertBaseController::loadAndShow(gameObject, listener);
}

bool AdvertTopOnInterstitialController::close() {
  AdvertBaseController::close();
  return true;
}

void AdvertTopOnInterstitialController::onInterstitialAdLoad(const std::string& unitId) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onInteractionAdLoad " + unitId);
  baseOnLoaded();
}

void AdvertTopOnInterstitialController::onInterstitialAdLoadFail(const std::string&, const std::string&,
                                                                 const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "Interstitial onError message " + message);
  baseOnError(message);
}

void AdvertTopOnInterstitialController::onInterstitialAdShow(const std::string& unitId, const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdShow " + unitId);
  baseOnShowed();
}

void AdvertTopOnInterstitialController::onInterstitialAdFailedToShow(const std::string& unitId) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG,
                    "Developer callback onInterstitialAdFailedToShow :" + unitId);
}

void AdvertTopOnInterstitialController::onInterstitialAdClose(const std::string& unitId,
                                                              const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdClosed " + unitId);
  baseOnFinish("AdClosed");
}

void AdvertTopOnInterstitialController::onInterstitialAdClick(const std::string& unitId,
                                                              const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdLeftApplication " + unitId);
  baseOnClicked();
}

void AdvertTopOnInterstitialController::onInterstitialAdStartPlayingVideo(const std::string& unitId,
                                                                          const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG,
                    "Developer callback onInterstitialAdStartPlayingVideo :" + unitId);
}

void AdvertTopOnInterstitialController::onInterstitialAdEndPlayingVideo(const std::string& unitId,
                                                                        const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG,
                    "Developer callback onInterstitialAdEndPlayingVideo :" + unitId);
}

void AdvertTopOnInterstitialController::onInterstitialAdFailedToPlayVideo(const std::string& unitId,
                                                                          const std::string& code,
                                                                          const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG,
                    "Developer callback onInterstitialAdFailedToPlayVideo :" + unitId + "--code:" + code +
                        "--msg:" + message);
}

}  // namespace Kemb::advertisement::TopOn
