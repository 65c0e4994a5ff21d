// AdvertAdmobInterstitialController: AdMob interstitial load, show and event mapping.
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/admob/AdmobHandlers.h"

namespace Kemb::advertisement::Admob {

using namespace engine::adclients;

// Loads and shows one AdMob interstitial at a time and passes its events on to the base. requestAd
// builds a new ad object, binds the handlers and starts the load; networkReady then asks that
// object whether it is loaded, and presentAd shows it. All three work on m_InterstitialAd, so a
// new request takes away whatever the previous one had loaded.
AdvertAdmobInterstitialController::AdvertAdmobInterstitialController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_INTERSTITIAL;
  m_source = AdvertConstants::ADSOURCE_ADMOB;
  m_controllerName = TAG;
  m_testid = TEST_ID;
}

void AdvertAdmobInterstitialController::requestAd() {
  // The old ad is destroyed while the pointer still refers to it. On the first request the pointer
  // is null and there is nothing to destroy.
  if (m_InterstitialAd)
    m_InterstitialAd->Destroy();
  const std::string id(KEMBUtil::orEmpty(ID()));
  m_InterstitialAd = AdMobInterstitialAd::Create(id);
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "KEMBAdAdmobInterstitialController load with " + id);
  auto life = lifeToken();
  // All handlers are attached before LoadAd, so an early answer still finds them. Each gets its
  // own copy of the life watch, which is checked before this is used.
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
}

bool AdvertAdmobInterstitialController::networkReady() {
  // The null test covers the time before the first request, when the answer is simply false.
  return m_InterstitialAd && m_InterstitialAd->IsLoaded();
}

void AdvertAdmobInterstitialController::presentAd() {
  // Needs an earlier requestAd, since the pointer is not tested here; a true networkReady
  // guarantees it.
  m_InterstitialAd->Show();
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
  // The closing event's arguments are ignored and this fixed text is reported instead.
  baseOnFinish("AdClosed");
}

void AdvertAdmobInterstitialController::HandleOnAdLeavingApplication(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Interstitial onAdLeftApplication");
  // Leaving the application is the event that is reported as a click.
  baseOnClicked();
}

}  // namespace Kemb::advertisement::Admob
