// AdvertAdmobInterstitialController: AdMob interstitial load, show and event mapping.
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/admob/AdmobHandlers.h"

namespace Kemb::advertisement::Admob {

using namespace engine::adclients;

AdvertAdmobInterstitialController::AdvertAdmobInterstitialController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_INTERSTITIAL;
  m_source = AdvertConstants::ADSOURCE_ADMOB;
  m_controllerName = TAG;
  m_testid = TEST_ID;
}

bool AdvertAdmobInterstitialController::load(engine::GameObject* gameObject,
                                             AdvertControllerListener* listener) {
  AdvertBaseController::load(gameObject, listener);
  if (m_state == STATE_LOADING)
    return true;
  m_state = STATE_LOADING;
  if (m_InterstitialAd)
    m_InterstitialAd->Destroy();
  const std::string id(KEMBUtil::orEmpty(ID()));
  m_InterstitialAd = AdMobInterstitialAd::Create(id);
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "KEMBAdAdmobInterstitialController load with " + id);
  auto life = lifeToken();
  m_InterstitialAd->OnAdLoaded +=
      bindHandler(life, this, &AdvertAdmobInterstitialController::HandleOnAdLoaded);
  m_InterstitialAd->OnAdFailedToLoad +=
      bindHandler(life, this, &AdvertAdmobInterstitialController::HandleOnAdFailedToLoad);
  m_InterstitialAd->OnAdOpening +=
      bindHandler(life, this, &AdvertAdmobInterstitialController::HandleOnAdOpened);
  m_InterstitialAd->OnAdClosed +=
      bindHandler(life, this, &AdvertAdmobInterstitialController::HandleOnAdClosed);
  m_InterstitialAd->OnAdLeavingApplication +=
      bindHandler(life, this, &AdvertAdmobInterstitialController::HandleOnAdLeavingApplication);
  m_InterstitialAd->LoadAd(AdMobRequest::Builder().Build());
  baseOnRequest();
  return true;
}

bool AdvertAdmobInterstitialController::Loaded() {
  const bool base = AdvertBaseController::Loaded();
  return base && m_InterstitialAd && m_InterstitialAd->IsLoaded();
}

bool AdvertAdmobInterstitialController::show(engine::GameObject* gameObject,
                                             AdvertControllerListener* listener) {
  if (!AdvertBaseController::show(gameObject, listener))
    return false;
  m_InterstitialAd->Show();
  return true;
}

bool AdvertAdmobInterstitialController::loadAndShow(engine::GameObject* gameObject,
                                                    AdvertControllerListener* listener) {
  return AdvertBaseController::loadAndShow(gameObject, listener);
}

bool AdvertAdmobInterstitialController::close() {
  AdvertBaseController::close();
  return true;
}

void AdvertAdmobInterstitialController::HandleOnAdLoaded(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onInteractionAdLoad");
  baseOnLoaded();
}

void AdvertAdmobInterstitialController::HandleOnAdFailedToLoad(const void*, const AdErrorEventArgs& args) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "Interstitial onError message " + args.Message);
  baseOnError(args.Message);
}

void AdvertAdmobInterstitialController::HandleOnAdOpened(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdShow");
  baseOnShowed();
}

void AdvertAdmobInterstitialController::HandleOnAdClosed(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdClosed");
  baseOnFinish("AdClosed");
}

void AdvertAdmobInterstitialController::HandleOnAdLeavingApplication(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdLeftApplication");
  baseOnClicked();
}

}  // namespace Kemb::advertisement::Admob
