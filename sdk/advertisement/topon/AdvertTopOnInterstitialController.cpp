// AdvertTopOnInterstitialController: TopOn interstitial service calls and callback mapping.
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"

#include <map>

#include "adclients/TopOnClient.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"

namespace Kemb::advertisement::TopOn {

using namespace engine::adclients;

namespace {
// Describes the interstitial kind for the shared full-screen controller and maps the interstitial
// service's callbacks onto its handlers. Requests go out through the two function pointers here,
// and answers return through the router to the onInterstitial... methods. The values are matched
// to Kind's fields by position, and most are plain strings, so two swapped texts would still
// compile. The log texts end in a space because the unit id or message is appended directly:
// "Interstitial onAdShow " and "u1" give "Interstitial onAdShow u1".
const AdvertTopOnFullscreenController::Kind kInterstitial{
    AdvertConstants::ADTYPE_INTERSTITIAL,
    AdvertTopOnInterstitialController::TAG,
    [](const std::string& id) {
      // No extra settings are sent with the load. The lambda captures nothing, which is what lets
      // it convert to Kind's plain function pointer.
      TopOnClient::instance().interstitial().loadInterstitialAd(id, std::map<std::string, std::string>{});
    },
    [](const std::string& id) { TopOnClient::instance().interstitial().showInterstitialAd(id); },
    "KEMBTopOnInterstitialController load with ",
    "Interstitial onInteractionAdLoad ",
    "Interstitial onError message ",
    "Interstitial onAdShow ",
    "Interstitial onAdClosed ",
    "AdClosed",
    "Interstitial onAdLeftApplication ",
};
}  // namespace

// Hands the base a reference to a namespace-level constant, which every interstitial controller
// shares, and then attaches to the router.
AdvertTopOnInterstitialController::AdvertTopOnInterstitialController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertTopOnFullscreenController(cfgObj, appName, appDesc, ifDebug, kInterstitial) {
  AdvertTopOnRouter::instance().attach(this);
}

// The router must not be left with a pointer to this object once it is gone.
AdvertTopOnInterstitialController::~AdvertTopOnInterstitialController() {
  AdvertTopOnRouter::instance().detach(this);
}

// Stops the routing before destruction; the destructor's detach then runs as a second one for the
// same controller.
void AdvertTopOnInterstitialController::retire() {
  AdvertTopOnRouter::instance().detach(this);
}

void AdvertTopOnInterstitialController::onInterstitialAdLoad(const std::string& unitId) {
  adLoaded(unitId);
}

void AdvertTopOnInterstitialController::onInterstitialAdLoadFail(const std::string&, const std::string&,
                                                                 const std::string& message) {
  // Only the message is passed on; the unit id and the code are dropped and do not appear in the
  // log line.
  adLoadFailed(message);
}

void AdvertTopOnInterstitialController::onInterstitialAdShow(const std::string& unitId, const CallbackInfo&) {
  adShown(unitId);
}

void AdvertTopOnInterstitialController::onInterstitialAdFailedToShow(const std::string& unitId) {
  // The nullopt makes this a log line only, with no error report to the base.
  adFailedToShow("Developer callback onInterstitialAdFailedToShow :" + unitId, std::nullopt);
}

void AdvertTopOnInterstitialController::onInterstitialAdClose(const std::string& unitId,
                                                              const CallbackInfo&) {
  adClosed(unitId);
}

void AdvertTopOnInterstitialController::onInterstitialAdClick(const std::string& unitId,
                                                              const CallbackInfo&) {
  adClicked(unitId);
}

void AdvertTopOnInterstitialController::onInterstitialAdStartPlayingVideo(const std::string& unitId,
                                                                          const CallbackInfo&) {
  // The video's start and end are only logged; the base learns of the ad through the show and
  // close callbacks.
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
  // Logged with code and message but not reported as an error. Unit "u1", code "5" and message "x"
  // end the line with ":u1--code:5--msg:x".
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG,
                    "Developer callback onInterstitialAdFailedToPlayVideo :" + unitId + "--code:" + code +
                        "--msg:" + message);
}

}  // namespace Kemb::advertisement::TopOn
