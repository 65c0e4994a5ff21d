// AdvertAdmobBannerController: AdMob banner load, removal and event mapping.
#include "sdk/advertisement/admob/AdvertAdmobBannerController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/admob/AdmobHandlers.h"

namespace Kemb::advertisement::Admob {

using namespace engine::adclients;

// Runs one AdMob banner and turns the view's events into the base's load, show, click, finish and
// error reports. requestAd swaps in a new view, binds the handlers and starts the load, and the
// results come back through those handlers. m_awaitingAnswer is shared between them: requestAd
// sets it and answersRefresh clears it, which separates the answer to a load from the view's later
// refreshes.
AdvertAdmobBannerController::AdvertAdmobBannerController(const nlohmann::json& cfgObj,
                                                         const std::optional<std::string>& appName,
                                                         const std::optional<std::string>& appDesc,
                                                         bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_BANNER;
  m_source = AdvertConstants::ADSOURCE_ADMOB;
  m_controllerName = TAG;
  m_testid = TEST_ID;
}

void AdvertAdmobBannerController::requestAd() {
  if (m_BannerAd)
    m_BannerAd->Destroy();  // the displayed banner leaves the screen
  const std::string id(KEMBUtil::orEmpty(ID()));
  m_BannerAd = AdMobBannerView::Create(id, AdMobAdSize::Banner(), AdMobAdPosition::Bottom);
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "KEMBAdAdmobBannerController show with " + id);
  auto life = lifeToken();
  // Handlers are bound before LoadAd so that no event of this load is missed. They capture a raw
  // this, so the life watch must go with each of them.
  m_BannerAd->OnAdLoaded += bindHandler(life, this, &AdvertAdmobBannerController::HandleOnAdLoaded);
  m_BannerAd->OnAdFailedToLoad +=
      bindHandler(life, this, &AdvertAdmobBannerController::HandleOnAdFailedToLoad);
  m_BannerAd->OnAdOpening += bindHandler(life, this, &AdvertAdmobBannerController::HandleOnAdOpened);
  m_BannerAd->OnAdClosed += bindHandler(life, this, &AdvertAdmobBannerController::HandleOnAdClosed);
  m_BannerAd->OnAdLeavingApplication +=
      bindHandler(life, this, &AdvertAdmobBannerController::HandleOnAdLeavingApplication);
  // Must be set before LoadAd: an answer arriving inside that call would otherwise count as a
  // refresh.
  m_awaitingAnswer = true;
  m_BannerAd->LoadAd(AdMobRequest::Builder().Build());
}

void AdvertAdmobBannerController::removeAd() {
  if (m_BannerAd) {
    m_BannerAd->Destroy();
    // With the pointer cleared, a second removal does nothing and the next requestAd does not
    // destroy this view again.
    m_BannerAd.reset();
  }
}

bool AdvertAdmobBannerController::answersRefresh() {
  // Read before it is cleared, so one load takes one answer: after requestAd the first loaded or
  // failed event gives false, and the next ones give true until another request.
  const bool refresh = !m_awaitingAnswer;
  m_awaitingAnswer = false;
  return refresh;
}

void AdvertAdmobBannerController::HandleOnAdLoaded(const void*, const AdEventArgs&) {
  // The banner reports its own refreshes as loads: they are fills too.
  if (answersRefresh())
    noteRefresh(false);
  baseOnLoaded();
}

void AdvertAdmobBannerController::HandleOnAdFailedToLoad(const void*, const AdErrorEventArgs& args) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "Banner onAdFailed message errcode " + args.Message);
  if (answersRefresh())
    noteRefresh(true);
  // The base gets the prefixed text: a Message of "No fill" is reported as "errcode No fill".
  baseOnError("errcode " + args.Message);
}

void AdvertAdmobBannerController::HandleOnAdOpened(const void*, const AdEventArgs&) {
  baseOnShowed();
}

void AdvertAdmobBannerController::HandleOnAdClosed(const void*, const AdEventArgs& args) {
  baseOnFinish(args.toString());
}

void AdvertAdmobBannerController::HandleOnAdLeavingApplication(const void*, const AdEventArgs&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Banner HandleOnAdLeavingApplication message");
  baseOnClicked();
}

}  // namespace Kemb::advertisement::Admob
