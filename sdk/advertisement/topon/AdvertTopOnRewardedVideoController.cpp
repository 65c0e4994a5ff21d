// AdvertTopOnRewardedVideoController: TopOn rewarded-video service calls and callback mapping.
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"

#include <map>

#include "adclients/TopOnClient.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"

namespace Kemb::advertisement::TopOn {

using namespace engine::adclients;

namespace {
// Supplies the rewarded-video half of the shared full-screen controller: a Kind with the ad type,
// the load and show calls and the log texts, plus the mapping of service callbacks onto the shared
// steps. The constructor attaches the controller to AdvertTopOnRouter, which then delivers the
// callbacks of its unit id until retire or the destructor detaches it. Most callbacks go on to an
// ad... method of the base; the reward goes straight to baseOnRewarded, and the end of play is
// only logged.
const AdvertTopOnFullscreenController::Kind kRewarded{
    AdvertConstants::ADTYPE_REWARDVIDEO,
    AdvertTopOnRewardedVideoController::TAG,
    [](const std::string& id) {
      TopOnClient::instance().rewardedVideo().loadVideoAd(id, std::map<std::string, std::string>{});
    },
    [](const std::string& id) { TopOnClient::instance().rewardedVideo().showAd(id); },
    "KEMBTopOnRewardVideoController load with ",
    "RewardVideo onInteractionAdLoad ",
    "RewardVideo onError message ",
    "Rewardvideo onAdShow ",
    "Rewardvideo onAdClosed ",
    "onRewardedVideoAdPlayClosed",
    "Rewardvideo onAdClicked ",
};
}  // namespace

AdvertTopOnRewardedVideoController::AdvertTopOnRewardedVideoController(
    const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
    const std::optional<std::string>& appDesc, bool ifDebug)
    : AdvertTopOnFullscreenController(cfgObj, appName, appDesc, ifDebug, kRewarded) {
  // Attached in the body, once the base is built, because the router reads unitId() from the
  // controller to file it.
  AdvertTopOnRouter::instance().attach(this);
}

AdvertTopOnRewardedVideoController::~AdvertTopOnRewardedVideoController() {
  // The router holds a bare pointer, so it must be dropped before the object goes. After retire()
  // this finds nothing to remove and changes nothing.
  AdvertTopOnRouter::instance().detach(this);
}

void AdvertTopOnRewardedVideoController::retire() {
  // The object lives on after this but hears no more callbacks, not even the rest of a delivery
  // already under way.
  AdvertTopOnRouter::instance().detach(this);
}

bool AdvertTopOnRewardedVideoController::Loaded() {
  // Logs the state as it stands before the base is asked; the answer itself is the base's alone.
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG,
                    std::string("KEMBTopOnRewardVideoController ID ")
                        .append(KEMBUtil::orEmpty(ID()))
                        .append(" isLoaded called state ")
                        .append(std::to_string(m_state)));
  return AdvertTopOnFullscreenController::Loaded();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdLoaded(const std::string& unitId) {
  adLoaded(unitId);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdLoadFail(const std::string&, const std::string&,
                                                                   const std::string& message) {
  // The router has already matched the unit id, and the code is dropped: only the message goes on.
  adLoadFailed(message);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayStart(const std::string& unitId,
                                                                    const CallbackInfo&) {
  adShown(unitId);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayEnd(const std::string& unitId,
                                                                  const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Developer onRewardedVideoAdPlayEnd------ " + unitId);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayFail(const std::string&, const std::string&,
                                                                   const std::string& message) {
  // The first text carries a prefix, the second is the bare message: "timeout" gives "Rewardvideo
  // onErrorShow message timeout" and "timeout".
  adFailedToShow("Rewardvideo onErrorShow message " + message, message);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayClosed(const std::string& unitId, bool,
                                                                     const CallbackInfo&) {
  // The isReward flag is left unread; the reward is reported from onReward alone, so a close by
  // itself never grants one.
  adClosed(unitId);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayClicked(const std::string& unitId,
                                                                      const CallbackInfo&) {
  adClicked(unitId);
}

void AdvertTopOnRewardedVideoController::onReward(const std::string& unitId, const CallbackInfo&) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdReward " + unitId);
  // Does not depend on the close: nothing here checks which of the two callbacks came first.
  baseOnRewarded("onReward");
}

}  // namespace Kemb::advertisement::TopOn
