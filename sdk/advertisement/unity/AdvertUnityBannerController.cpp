// AdvertUnityBannerController: Unity Ads banner load, show, hide and callback mapping.
#include "sdk/advertisement/unity/AdvertUnityBannerController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"

namespace Kemb::advertisement::Unity {

using namespace engine::adclients;

// Carries out the steps AdvertBaseController asks of a network for a Unity Ads banner: request,
// readiness, show and removal. The outcomes return through callbacks kept in two option objects,
// filled once in the constructor and passed along with each load and show. Each callback ends in
// one OnUnityAds... method, which logs and reports to the base, so no listener is registered with
// the client.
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
  // The lambda holds a bare this, so alive() must be tested before any member is touched: the
  // client may call after the controller is gone. The token is captured by value and can be asked
  // even then.
  m_options.showCallback = [this, life] {
    if (life.alive())
      OnUnityAdsDidStart();
  };
  m_options.hideCallback = [this, life] {
    if (life.alive())
      OnUnityAdsDidFinish();
  };
  m_loadOptions.loadCallback = [this, life] {
    if (life.alive())
      OnUnityAdsReady();
  };
  m_loadOptions.errorCallback = [this, life](const std::string& message) {
    if (life.alive())
      OnUnityAdsDidError(message);
  };
}

void AdvertUnityBannerController::requestAd() {
  UnityAdsClient& client = UnityAdsClient::instance();
  // Set before each load, so the banner is loaded with its position already in place.
  client.SetBannerPosition(UnityBannerPosition::TopCenter);
  client.LoadBanner(std::string(KEMBUtil::orEmpty(ID())), m_loadOptions);
}

bool AdvertUnityBannerController::networkReady() {
  return UnityAdsClient::instance().IsReady(std::string(KEMBUtil::orEmpty(ID())));
}

void AdvertUnityBannerController::presentAd() {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner Show called");
  UnityAdsClient::instance().ShowBanner(std::string(KEMBUtil::orEmpty(ID())), m_options);
}

void AdvertUnityBannerController::removeAd() {
  // Takes no placement id, unlike the load and show calls.
  UnityAdsClient::instance().HideBanner(true);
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

// Reached from hideCallback: for a banner, being hidden is what counts as finished.
void AdvertUnityBannerController::OnUnityAdsDidFinish() {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Finish");
  baseOnFinish("AdverUnityBanner On Finish");
}

}  // namespace Kemb::advertisement::Unity
