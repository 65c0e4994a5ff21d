// AdvertTopOnBannerController: TopOn banner load, show, removal and callback mapping.
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"

#include <any>
#include <map>

#include "adclients/TopOnClient.h"
#include "engine/World.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"

namespace Kemb::advertisement::TopOn {

using namespace engine::adclients;

// Drives a TopOn banner through the shared client, which is addressed by unit id because the
// controller holds no ad object. The constructor attaches the controller to the router, and the
// on... callbacks turn the service's events into reports to the base. A load runs from requestAd
// to onAdLoad, which reports it and then calls show itself. Load, show and removal all use the
// same ID(), so it must not change while a banner is up.
AdvertTopOnBannerController::AdvertTopOnBannerController(const nlohmann::json& cfgObj,
                                                         const std::optional<std::string>& appName,
                                                         const std::optional<std::string>& appDesc,
                                                         bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
  m_type = AdvertConstants::ADTYPE_BANNER;
  m_source = AdvertConstants::ADSOURCE_TOPON;
  m_controllerName = TAG;
  AdvertTopOnRouter::instance().attach(this);
}

// Detaches so that the router does not keep a pointer to a destroyed controller.
AdvertTopOnBannerController::~AdvertTopOnBannerController() {
  AdvertTopOnRouter::instance().detach(this);
}

// Ends the router link while the object still exists. The destructor detaches again later, so
// detach has to accept a controller that is already detached.
void AdvertTopOnBannerController::retire() {
  AdvertTopOnRouter::instance().detach(this);
}

void AdvertTopOnBannerController::requestAd() {
  const engine::World* world = engine::World::current();
  std::map<std::string, std::any> extras;
  // The size travels with the load request. Without a current world the width falls back to 720,
  // giving a size of 720 by 200.
  extras[TopOnBannerService::kBannerSizeKey] =
      TopOnSize{world ? world->screenWidth() : 720, BANNER_HEIGHT_PX, true};
  const std::string id(KEMBUtil::orEmpty(ID()));
  TopOnClient::instance().banner().loadBannerAd(id, extras);
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "KEMBTopOnBannerController load with " + id);
}

bool AdvertTopOnBannerController::networkReady() {
  // Readiness is the controller's own load state; the TopOn client is not asked.
  return m_state == STATE_LOADED;
}

void AdvertTopOnBannerController::presentAd() {
  // Read at every show: where the ad entry puts the banner.
  const std::optional<std::string> where = KEMBJson::getText(m_cfgObj, CFG_TAG_BANNERPOSITION);
  // The match is exact: "TopCenter" gives the top, while a missing entry, "topcenter" or
  // "BottomCenter" gives the bottom.
  const TopOnBannerPosition position =
      where == CFG_TAG_BP_TOPCENTER ? TopOnBannerPosition::Top : TopOnBannerPosition::Bottom;
  TopOnClient::instance().banner().showBannerAd(std::string(KEMBUtil::orEmpty(ID())), position);
}

void AdvertTopOnBannerController::removeAd() {
  TopOnClient::instance().banner().removeBannerAd(std::string(KEMBUtil::orEmpty(ID())));
}

void AdvertTopOnBannerController::onAdLoad(const std::string&) {
  baseOnLoaded();
  // The load is reported first because readiness is judged by m_state. The show reuses the game
  // object and listener already stored in the controller.
  show(m_gameObject.get(), m_listener);
}

void AdvertTopOnBannerController::onAdLoadFail(const std::string&, const std::string&,
                                               const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "Banner onAdFailed message " + message);
  baseOnError(message);
}

void AdvertTopOnBannerController::onAdImpress(const std::string& unitId, const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Developer callback onAdImpress :" + unitId);
  noteImpression();
}

void AdvertTopOnBannerController::onAdClick(const std::string&, const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Banner HandleOnAdLeavingApplication message");
  baseOnClicked();
}

void AdvertTopOnBannerController::onAdAutoRefresh(const std::string& unitId, const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Developer callback onAdAutoRefresh :" + unitId);
  // False marks a refresh that was filled. Unlike onAdLoad, this neither reports a load nor calls
  // show.
  noteRefresh(false);
}

void AdvertTopOnBannerController::onAdAutoRefreshFail(const std::string& unitId, const std::string& code,
                                                      const std::string& message) {
  KEMBUtil::KEMBLog(
      KEMBUtil::LOG_TYPE_ERROR, TAG,
      "Developer callback onAdAutoRefreshFail : " + unitId + "--code:" + code + "--msg:" + message);
  // True marks a failed refresh. It is noted and logged but not passed to baseOnError, unlike a
  // failed load.
  noteRefresh(true);
}

void AdvertTopOnBannerController::onAdClose(const std::string&) {
  baseOnFinish("onAdClose");
}

void AdvertTopOnBannerController::onAdCloseButtonTapped(const std::string&, const CallbackInfo&) {
  baseOnFinish("onAdCloseButtonTapped");
}

}  // namespace Kemb::advertisement::TopOn
