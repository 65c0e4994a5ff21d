// AdvertPlacement: controller building, loading, the show policies and the event relay.
#include "sdk/advertisement/AdvertPlacement.h"

#include "adclients/AdSimulator.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/admob/AdvertAdmobBannerController.h"
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/admob/AdvertAdmobRewardedVideoController.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/unity/AdvertUnityBannerController.h"
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"
#include "sdk/advertisement/unity/AdvertUnityRewardedVideoController.h"

namespace Kemb {

namespace {
// Turns configuration entries into controllers and passes load, show and close requests on to
// them, with their events coming back through the onAd methods. The template below maps an ad type
// to one of a network's three classes, with the interstitial class also serving full video, and
// gives null for other types. Controllers have to be added before a load or show can succeed, and
// both first pass the show flag and the launch gate. Showing starts at the index the policy picks
// and moves on through the list until a loaded controller is found. The controller list, the kept
// listener and m_lastIndex are the state these steps share.
template <class Banner, class Interstitial, class Rewarded>
std::unique_ptr<AdvertBaseController> makeController(int32_t type, const nlohmann::json& cfg,
                                                     const std::optional<std::string>& appName,
                                                     const std::optional<std::string>& appDesc,
                                                     bool ifDebug) {
  switch (type) {
    case AdvertManager::ADTYPE_BANNER:
      return std::make_unique<Banner>(cfg, appName, appDesc, ifDebug);
    case AdvertManager::ADTYPE_INTERSTITIAL:
    case AdvertManager::ADTYPE_FULLVIDEO:
      return std::make_unique<Interstitial>(cfg, appName, appDesc, ifDebug);
    case AdvertManager::ADTYPE_REWARDVIDEO:
      return std::make_unique<Rewarded>(cfg, appName, appDesc, ifDebug);
    default:
      return nullptr;
  }
}

// Lists the same four types as the switch in makeController. A type added only there would be
// built and then dropped by addAdvertController as unknown.
bool knownType(int32_t type) {
  return type == AdvertManager::ADTYPE_BANNER || type == AdvertManager::ADTYPE_INTERSTITIAL ||
         type == AdvertManager::ADTYPE_FULLVIDEO || type == AdvertManager::ADTYPE_REWARDVIDEO;
}
}  // namespace

AdvertPlacement::AdvertPlacement(int32_t type, std::string position, int32_t showType,
                                 int32_t validLaunchTimes, bool ifShow, bool ifDebug)
    : m_type(type),
      m_position(std::move(position)),
      m_showType(showType),
      m_validLaunchTimes(validLaunchTimes),
      m_ifShow(ifShow),
      m_ifDebug(ifDebug) {}

void AdvertPlacement::log(int type, const std::string& msg) const {
  KEMBUtil::KEMBLog(type, TAG, msg);
}

// Appends at most one controller per call; a refused entry only logs and leaves the list as it
// was. A constructor that throws also leaves the list unchanged, because the append is the last
// step.
void AdvertPlacement::addAdvertController(const nlohmann::json& cfgObj,
                                          const std::optional<std::string>& source) {
  AdvertManager* manager = AdvertManager::Instance();
  if (KEMBUtil::isNullorEmptyString(source)) {
    log(KEMBUtil::LOG_TYPE_ERROR, "addAdvertController param invalid");
    return;
  }
  // The source needs its vendor entry in the manager before its placements are built, otherwise
  // the entry is refused here. The empty check above has to come first because source is
  // dereferenced.
  if (!manager || !manager->getAppId(*source)) {
    log(KEMBUtil::LOG_TYPE_ERROR, "addAdvertController not init");
    return;
  }
  using namespace advertisement;
  const std::optional<std::string> appName = manager->AppName();
  const std::optional<std::string> appDesc = manager->AppDesc();
  std::unique_ptr<AdvertBaseController> made;
  std::string network;
  if (*source == AdvertManager::ADSOURCE_TOPON) {
    network = "TopOn";
    made = makeController<TopOn::AdvertTopOnBannerController, TopOn::AdvertTopOnInterstitialController,
                          TopOn::AdvertTopOnRewardedVideoController>(m_type, cfgObj, appName, appDesc,
                                                                     m_ifDebug);
  } else if (*source == AdvertManager::ADSOURCE_ADMOB) {
    network = "Admob";
    made = makeController<Admob::AdvertAdmobBannerController, Admob::AdvertAdmobInterstitialController,
                          Admob::AdvertAdmobRewardedVideoController>(m_type, cfgObj, appName, appDesc,
                                                                     m_ifDebug);
  } else if (*source == AdvertManager::ADSOURCE_UNITY) {
    network = "Unity";
    made = makeController<Unity::AdvertUnityBannerController, Unity::AdvertUnityInterstitialController,
                          Unity::AdvertUnityRewardedVideoController>(m_type, cfgObj, appName, appDesc,
                                                                     m_ifDebug);
  } else {
    log(KEMBUtil::LOG_TYPE_ERROR, "addAdvertController unknow source " + *source);
    return;
  }
  if (!knownType(m_type) || !made) {
    log(KEMBUtil::LOG_TYPE_ERROR,
        "addAdvertController " + network + " unknow type " + std::to_string(m_type));
    return;
  }
  // The position in this list matters: index 0 is the first choice under the priority policy, and
  // the rotation stores these indexes in the preferences.
  m_controllerList.push_back(std::move(made));
}

// The controllers stay in the list and remain owned by the placement.
void AdvertPlacement::retire() {
  for (auto& c : m_controllerList)
    c->retire();
}

// True means the request must be refused. With m_validLaunchTimes 3, a run count of 2 closes the
// gate and 3 opens it; with 0 or less the run count is not even read. The text in what only labels
// the log line.
bool AdvertPlacement::launchGateClosed(const char* what) const {
  if (m_validLaunchTimes <= 0)
    return false;
  const int32_t runs = KEMBUtil::AppRunCount();
  if (runs >= m_validLaunchTimes)
    return false;
  log(KEMBUtil::LOG_TYPE_INFO,
      std::string("AdvertPlacement ") + what + " with invalid launch time, validtime " +
          std::to_string(m_validLaunchTimes) + " launchtimes " + std::to_string(runs));
  return true;
}

bool AdvertPlacement::internalLoad(engine::GameObject* gameObject, AdvertListener* listener,
                                   bool ifLoadAndShow) {
  if (!m_ifShow) {
    log(KEMBUtil::LOG_TYPE_ERROR, "AdvertPlacement loadAndShow with ifShow false");
    return false;
  }
  if (launchGateClosed("loadAndShow"))
    return false;
  if (m_controllerList.empty()) {
    log(KEMBUtil::LOG_TYPE_ERROR, "load no controller ");
    return false;
  }
  // Kept only after all checks have passed, so a refused call leaves the earlier listener in
  // place, and before the loop, so an event raised during a load call already finds the new one.
  keepListener(listener);
  for (auto& c : m_controllerList) {
    if (ifLoadAndShow)
      c->loadAndShow(gameObject, this);
    else
      c->load(gameObject, this);
  }
  // Means that the requests were handed out, not that an ad is available; that is reported later
  // through onAdLoaded or onAdError.
  return true;
}

// A null listener does not clear the earlier one, so a caller can pass a listener to load and none
// to show and still get the events.
void AdvertPlacement::keepListener(AdvertListener* listener) {
  if (listener)
    m_listener = engine::Watched<AdvertListener>(listener, listener->lifeWatch());
}

bool AdvertPlacement::load(engine::GameObject* gameObject, AdvertListener* listener) {
  return internalLoad(gameObject, listener, false);
}

bool AdvertPlacement::loadAndShow(engine::GameObject* gameObject, AdvertListener* listener) {
  return internalLoad(gameObject, listener, true);
}

bool AdvertPlacement::isLoaded() {
  if (m_controllerList.empty()) {
    log(KEMBUtil::LOG_TYPE_ERROR, "isLoaded no controller ");
    return false;
  }
  bool any = false;
  for (auto& c : m_controllerList)
    if (c->Loaded())  // every controller is asked: each may start a reload of its own
      any = true;
  return any;
}

bool AdvertPlacement::show(engine::GameObject* gameObject, AdvertListener* listener) {
  if (!m_ifShow) {
    log(KEMBUtil::LOG_TYPE_ERROR, "AdvertPlacement show with ifShow false");
    return false;
  }
  if (launchGateClosed("show"))
    return false;
  // Also guards the code below against an empty list, since isLoaded returns false for one; the
  // policy and the indexing need at least one controller.
  if (!isLoaded()) {
    log(KEMBUtil::LOG_TYPE_ERROR, "AdvertPlacement show isLoaded false");
    return false;
  }
  keepListener(listener);
  int32_t index = CurrentShowIndexByShowType();
  log(KEMBUtil::LOG_TYPE_DEBUG, "AdvertPlacement show get show index " + std::to_string(index));
  // Tries each controller at most once, wrapping at the end: with three controllers and a start
  // index of 2 the order is 2, 0, 1. Loaded is asked again because the chosen controller may not
  // be the one that made isLoaded true.
  for (size_t tries = 0; tries < m_controllerList.size(); ++tries) {
    AdvertBaseController* c = m_controllerList[static_cast<size_t>(index)].get();
    if (c->Loaded()) {
      // Recorded before the show call and whatever its result, so the next rotation continues
      // after this controller. A false result goes straight to the caller; no further controller
      // is tried.
      m_lastIndex = index;
      return c->show(gameObject, this);
    }
    log(KEMBUtil::LOG_TYPE_DEBUG, "AdvertPlacement show index " + std::to_string(index) + " Loaded false");
    // A controller passed over is asked to load, so that it may be ready for a later show.
    c->load(gameObject, this);
    index = getNextControllerIndex(index);
  }
  log(KEMBUtil::LOG_TYPE_ERROR,
      "AdvertPlacement show isLoaded true but nothing isloaded, maybe some cache timeout");
  return false;
}

// Reaches controllers that were never shown too, as m_lastIndex is not consulted.
bool AdvertPlacement::close() {
  for (auto& c : m_controllerList)
    c->close();
  return true;
}

// Compares with Equals rather than by address, so for two equal controllers the lower index is
// returned.
int32_t AdvertPlacement::getControllerIndex(const AdvertBaseController& controller) const {
  for (size_t i = 0; i < m_controllerList.size(); ++i)
    if (m_controllerList[i]->Equals(controller))
      return static_cast<int32_t>(i);
  return -1;
}

// Wraps to 0 after the last index; with a single controller the next one is that controller
// itself.
int32_t AdvertPlacement::getNextControllerIndex(int32_t currentIndex) const {
  const int32_t next = currentIndex + 1;
  return next < static_cast<int32_t>(m_controllerList.size()) ? next : 0;
}

// Gives only the starting point for show, without looking at what is loaded. The list must not be
// empty.
int32_t AdvertPlacement::CurrentShowIndexByShowType() {
  const int32_t count = static_cast<int32_t>(m_controllerList.size());
  if (m_showType == SHOWTYPE_RANDOM)
    // The platform's one seeded generator (`--seed`), so a seeded run repeats its choices.
    return engine::adclients::AdSimulator::instance().drawIndex(count);
  if (m_showType == SHOWTYPE_ROTATE) {
    const std::string key = std::string(KEMBUtil::PREFERENCE_TAG_LASTSHOWINDEX) + m_position;
    int32_t stored = KEMBUtil::getPreferenceInt(key);
    // An index shown in this run takes precedence over the stored one; -1 means nothing was shown
    // yet, and the stored value decides. With three controllers, m_lastIndex 1 and stored 0, the
    // preference becomes 1 and index 2 is returned.
    if (m_lastIndex >= 0 && m_lastIndex != stored) {
      KEMBUtil::setPreferenceInt(key, m_lastIndex);
      stored = m_lastIndex;
    }
    // The stored index may come from a longer list: a stored 4 with three controllers fails this
    // test, and the rotation starts again at 0.
    if (stored >= 0 && stored < count)
      return getNextControllerIndex(stored);
    return 0;
  }
  // The priority policy, and also the fallback for a show type that is none of the known values.
  return 0;
}

// The listener gets the type and position of the placement, not the controller, so the game cannot
// tell which unit raised the event. The same holds for the other relayed events.
void AdvertPlacement::onAdLoaded(AdvertBaseController*) {
  log(KEMBUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdLoaded");
  if (AdvertListener* listener = m_listener.get())
    listener->onAdLoaded(m_type, m_position);
}

void AdvertPlacement::onAdShowed(AdvertBaseController*) {
  log(KEMBUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdShowed");
  if (AdvertListener* listener = m_listener.get())
    listener->onAdShowed(m_type, m_position);
}

void AdvertPlacement::onAdClicked(AdvertBaseController*) {
  log(KEMBUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdClicked");
  if (AdvertListener* listener = m_listener.get())
    listener->onAdClicked(m_type, m_position);
}

void AdvertPlacement::onAdRewarded(AdvertBaseController*, const std::optional<std::string>&) {
  log(KEMBUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdRewarded");
  // Set before the relay, so a listener that reads rewarded() in its callback already sees true.
  // The message from the controller is not passed on.
  m_ifRewarded = true;
  if (AdvertListener* listener = m_listener.get())
    listener->onAdRewarded(m_type, m_position);
}

// Errors are not relayed to the game's listener. The text is kept for lastError(), where a later
// error from any controller replaces it.
void AdvertPlacement::onAdError(AdvertBaseController*, const std::optional<std::string>& error) {
  log(KEMBUtil::LOG_TYPE_ERROR,
      " placement " + m_position + " onAdError " + std::string(KEMBUtil::orEmpty(error)));
  m_error = error;
}

void AdvertPlacement::onAdFinish(AdvertBaseController*) {
  log(KEMBUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdFinish");
  if (AdvertListener* listener = m_listener.get())
    listener->onAdFinished(m_type, m_position);
}

}  // namespace Kemb
