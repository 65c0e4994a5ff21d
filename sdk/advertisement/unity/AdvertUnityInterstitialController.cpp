// AdvertUnityInterstitialController: readiness, show and callback mapping of a Unity Ads
// interstitial placement.
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Kemb::advertisement::Unity {

using namespace engine::adclients;

AdvertUnityInterstitialController::AdvertUnityInterstitialController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertManager::ADTYPE_INTERSTITIAL;
  m_source = AdvertManager::ADSOURCE_UNITY;
  m_controllerName = TAG;
  UnityAdsClient::instance().AddListener(this);
}

AdvertUnityInterstitialController::~AdvertUnityInterstitialController() {
  UnityAdsClient::instance().RemoveListener(this);
}

bool AdvertUnityInterstitialController::load(engine::GameObject* gameObject,
                                             AdvertControllerListener* listener) {
  m_state = STATE_LOADED;
  AdvertBaseController::load(gameObject, listener);
  return true;
}

bool AdvertUnityInterstitialController::Loaded() {
  const bool base = AdvertBaseController::Loaded();
  return base && UnityAdsClient::instance().IsReady(std::string(KEMBUtil::orEmpty(ID())));
}

bool AdvertUnityInterstitialController::show(engine::GameObject* gameObject,
                                             AdvertControllerListener* listener) {
  if (!AdvertBaseController::show(gameObject, listener))
    return false;
  UnityAdsClient::instance().Show(std::string(KEMBUtil::orEmpty(ID())));
  return true;
}

void AdvertUnityInterstitialController::OnUnityAdsReady(const std::string& placementId) {
  if (ID() == placementId)
    baseOnLoaded();
}

void AdvertUnityInterstitialController::OnUnityAdsDidError(const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, message);
  baseOnError(message);
}

void AdvertUnityInterstitialController::OnUnityAdsDidStart(const std::string& placementId) {
  if (ID() == placementId)
    baseOnShowed();
}

void AdvertUnityInterstitialController::OnUnityAdsDidFinish(const std::string& placementId,
                                                            UnityShowResult result) {
  if (ID() != placementId)
    return;
  if (result == UnityShowResult::Failed)
    baseOnError("AdvertUnityInterstitial Failed");
  else if (result == UnityShowResult::Skipped)
    baseOnFinish("AdvertUnityInterstitial Skipped");
  else
    baseOnFinish("AdvertUnityInterstitial Finished");
}

}  // namespace Kemb::advertisement::Unity
