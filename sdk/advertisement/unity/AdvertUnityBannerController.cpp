// AdvertUnityBannerController: Unity Ads banner load, show, hide and callback mapping.
#include "sdk/advertisement/unity/AdvertUnityBannerController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"

namespace Kemb::advertisement::Unity {

using namespace engine::adclients;

AdvertUnityBannerController::AdvertUnityBannerController(const nlohmann::json& cfgObj,
                                                         const std::optional<std::string>& appName,
                                                         const std::optional<std::string>& appDesc,
                                                         bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_BANNER;
  m_source = AdvertConstants::ADSOURCE_UNITY;
  m_controllerName = TAG;
  // The options outlive nothing but the controller; the callbacks check it is still there.
  auto life = lifeToken();
  m_options.showCallback = [this, life] {
    if (life.lock())
      OnUnityAdsDidStart();
  };
  m_options.hideCallback = [this, life] {
    if (life.lock())
      OnUnityAdsDidFinish();
  };
  m_loadOptions.loadCallback = [this, life] {
    if (life.lock())
      OnUnityAdsReady();
  };
  m_loadOptions.errorCallback = [this, life](const std::string& message) {
    if (life.lock())
      OnUnityAdsDidError(message);
  };
}

bool AdvertUnityBannerController::load(engine::GameObject* gameObject, AdvertControllerListener* listener) {
  AdvertBaseController::load(gameObject, listener);
  if (m_state == STATE_LOADING)
    return true;
  m_state = STATE_LOADING;
  UnityAdsClient& client = UnityAdsClient::instance();
  client.SetBannerPosition(UnityBannerPosition::TopCenter);
  client.LoadBanner(std::string(KEMBUtil::orEmpty(ID())), m_loadOptions);
  baseOnRequest();
  return true;
}

bool AdvertUnityBannerController::Loaded() {
  const bool base = AdvertBaseController::Loaded();
  return base && UnityAdsClient::instance().IsReady(std::string(KEMBUtil::orEmpty(ID())));
}

bool AdvertUnityBannerController::show(engine::GameObject* gameObject, AdvertControllerListener* listener) {
  if (!AdvertBaseController::show(gameObject, listener))
    return false;
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner Show called");
  UnityAdsClient::instance().ShowBanner(std::string(KEMBUtil::orEmpty(ID())), m_options);
  return true;
}

bool AdvertUnityBannerController::loadAndShow(engine::GameObject* gameObject,
                                              AdvertControllerListener* listener) {
  return AdvertBaseController::loadAndShow(gameObject, listener);
}

bool AdvertUnityBannerController::close() {
  AdvertBaseController::close();
  UnityAdsClient::instance().HideBanner(true);
  return true;
}

void AdvertUnityBannerController::OnUnityAdsReady() {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Ready");
  baseOnLoaded();
}

void AdvertUnityBannerController::OnUnityAdsDidError(const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, message);
  baseOnError(message);
}

void AdvertUnityBannerController::OnUnityAdsDidStart() {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Start");
  baseOnShowed();
}

void AdvertUnityBannerController::OnUnityAdsDidFinish() {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Finish");
  baseOnFinish("AdverUnityBanner On Finish");
}

}  // namespace Kemb::advertisement::Unity
