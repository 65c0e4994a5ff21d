// AdvertUnityFullscreenController: readiness, show and callback mapping of a Unity Ads
// full-screen placement.
#include "sdk/advertisement/unity/AdvertUnityFullscreenController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"

namespace Kemb::advertisement::Unity {

using namespace engine::adclients;

// Runs a Unity Ads full-screen placement from load to finish. The constructor adds the controller
// to the client's listeners, and retire or the destructor takes it off. The client names a
// placement in its ready, start and finish callbacks, so each is compared with ID() before it
// reaches the base.
AdvertUnityFullscreenController::AdvertUnityFullscreenController(const nlohmann::json& cfgObj,
                                                                 const std::optional<std::string>& appName,
                                                                 const std::optional<std::string>& appDesc,
                                                                 bool ifDebug, int32_t type, const char* tag,
                                                                 bool rewarded)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug), tag_(tag), rewarded_(rewarded) {
  m_type = type;
  m_source = AdvertConstants::ADSOURCE_UNITY;
  m_controllerName = tag;
  UnityAdsClient::instance().AddListener(this);
}

AdvertUnityFullscreenController::~AdvertUnityFullscreenController() {
  UnityAdsClient::instance().RemoveListener(this);
}

void AdvertUnityFullscreenController::retire() {
  UnityAdsClient::instance().RemoveListener(this);
}

bool AdvertUnityFullscreenController::load(engine::GameObject* gameObject,
                                           AdvertControllerListener* listener) {
  AdvertBaseController::load(gameObject, listener);  // the log line; it remembers the arguments
  // Kept so that a load the client refuses can be undone.
  const int32_t before = m_state;
  // Set before the call, so a callback that arrives inside Load finds the controller loading.
  m_state = STATE_LOADING;
  if (!UnityAdsClient::instance().Load(std::string(KEMBUtil::orEmpty(ID())))) {
    // Restored only if still loading; a state set by a callback during Load is newer and must
    // stay.
    if (m_state == STATE_LOADING)
      m_state = before;  // no request went out (one is outstanding, or the back-off runs)
    // True even though no request went out; the missing baseOnRequest is what tells the two cases
    // apart.
    return true;
  }
  baseOnRequest();
  return true;
}

bool AdvertUnityFullscreenController::networkReady() {
  return UnityAdsClient::instance().IsReady(std::string(KEMBUtil::orEmpty(ID())));
}

void AdvertUnityFullscreenController::presentAd() {
  UnityAdsClient::instance().Show(std::string(KEMBUtil::orEmpty(ID())));
}

void AdvertUnityFullscreenController::OnUnityAdsReady(const std::string& placementId) {
  // Each listener hears of all placements, so those of other controllers are ignored here.
  if (ID() == placementId)
    baseOnLoaded();
}

void AdvertUnityFullscreenController::OnUnityAdsDidError(const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, tag_, message);
  // The callback brings no placement id, so there is none to compare.
  baseOnError(message);
}

void AdvertUnityFullscreenController::OnUnityAdsDidStart(const std::string& placementId) {
  if (ID() == placementId)
    baseOnShowed();
}

void AdvertUnityFullscreenController::OnUnityAdsDidFinish(const std::string& placementId,
                                                          UnityShowResult result) {
  if (ID() != placementId)
    return;
  // Failed reports an error and no finish; Skipped reports a finish without a reward; other
  // results count as watched to the end.
  if (result == UnityShowResult::Failed) {
    baseOnError("AdvertUnityInterstitial Failed");
  } else if (result == UnityShowResult::Skipped) {
    baseOnFinish("AdvertUnityInterstitial Skipped");
  } else {
    // The reward goes first, so it is known by the time the finish is handled. A finished rewarded
    // video makes two reports, an interstitial just the finish.
    if (rewarded_)
      baseOnRewarded("AdvertUnityInterstitial Finished");
    baseOnFinish("AdvertUnityInterstitial Finished");
  }
}

}  // namespace Kemb::advertisement::Unity
