// AdvertBaseController: configuration, load states, lifetime and show-limit rules, ad events.
#include "sdk/advertisement/AdvertBaseController.h"

#include "engine/Platform.h"
#include "sdk/KEMBEventParam.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBReport.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"

namespace Kemb {

namespace {
// Runs the life of one ad unit: load moves it to Loading, and the network's answers, arriving
// through the baseOn operations, move it to Loaded or Error, tell the listener and make a report.
// Loaded is more than a query, since finding an expired ad starts a reload, and show and
// loadAndShow both go through it. The scene object and listener last handed in are kept, because
// the reloads started here pass them on again. Load dates and lifetime checks read the same
// platform clock.
int64_t controllerNowTicks() {
  return engine::Platform::get().clock().nowTicks();
}
}  // namespace

AdvertBaseController::AdvertBaseController(const nlohmann::json& cfgObj,
                                           const std::optional<std::string>& appName,
                                           const std::optional<std::string>& appDesc, bool ifDebug)
    : m_cfgObj(cfgObj), m_appName(appName), m_appDesc(appDesc) {
  m_id = KEMBJson::getText(cfgObj, CFG_TAG_ADID);
  m_validLoadSeconds = KEMBJson::getInt(cfgObj, CFG_TAG_ADLOADSECOND);
  m_validShowTimes = KEMBJson::getInt(cfgObj, CFG_TAG_ADSHOWTIMES);
  m_ifDebug = ifDebug;
}

std::optional<std::string> AdvertBaseController::ID() const {
  if (m_ifDebug && m_testid)
    return m_testid;
  return m_id;
}

std::string AdvertBaseController::EventTagName() const {
  return m_source + "-" + AdvertConstants::adTypeName(m_type);
}

void AdvertBaseController::log(int type, std::string_view suffix) const {
  std::string msg = m_controllerName;
  msg.append(" ID ").append(KEMBUtil::orEmpty(ID())).append(" source ").append(m_source).append(suffix);
  KEMBUtil::KEMBLog(type, TAG, msg);
}

void AdvertBaseController::remember(std::string_view suffix, engine::GameObject* gameObject,
                                    AdvertControllerListener* listener) {
  log(KEMBUtil::LOG_TYPE_DEBUG, suffix);
  // A null or destroyed object leaves the remembered one in place, and a null listener likewise,
  // so a call without arguments keeps the earlier ones.
  if (gameObject && !gameObject->destroyed())
    m_gameObject = gameObject->handle();
  if (listener)
    m_listener = listener;
}

bool AdvertBaseController::load(engine::GameObject* gameObject, AdvertControllerListener* listener) {
  remember(" load called", gameObject, listener);
  if (!requestsAds() || m_state == STATE_LOADING)
    return true;
  // Set before the request goes out: if the network answers inside requestAd, its Loaded or Error
  // state must not be overwritten with Loading afterwards.
  m_state = STATE_LOADING;
  requestAd();
  baseOnRequest();
  return true;
}

bool AdvertBaseController::Loaded() {
  const bool rule = lifetimeRule();
  return rule && networkReady();
}

bool AdvertBaseController::lifetimeRule() {
  log(KEMBUtil::LOG_TYPE_DEBUG, " isload called");
  if (m_type == AdvertConstants::ADTYPE_SPLASH || m_type == AdvertConstants::ADTYPE_BANNER)
    return true;
  if (m_validLoadSeconds <= 0)
    return true;
  // 64-bit throughout: a never-loaded controller's date is the clock's epoch.
  const int64_t elapsed = (controllerNowTicks() - m_loadDate) / engine::kTicksPerSecond;
  // Whole seconds, rounded down: with a lifetime of 60, an ad 60.9 seconds old counts as 60 and
  // still passes, while at 61 it has expired. A unit that never loaded has date 0 and so counts as
  // expired, which makes its first check start a load.
  if (elapsed <= m_validLoadSeconds)
    return true;
  // One reload per expiry: the line and the reload come once, later checks answer false quietly
  // until the network answers. An ad reaching its lifetime is the normal course of things, not a
  // fault, so the line is information.
  if (m_expiryHandled)
    return false;
  // Set before load, because baseOnLoaded clears it and may already run during that call.
  m_expiryHandled = true;
  log(KEMBUtil::LOG_TYPE_INFO, " CacheTime touch, reload");
  load(m_gameObject.get(), m_listener);
  return false;
}

bool AdvertBaseController::show(engine::GameObject* gameObject, AdvertControllerListener* listener) {
  remember(" show called", gameObject, listener);
  if (!Loaded())
    return false;
  presentAd();
  return true;
}

bool AdvertBaseController::loadAndShow(engine::GameObject* gameObject, AdvertControllerListener* listener) {
  remember(" loadandshow called", gameObject, listener);
  // Set before Loaded, whose lifetime rule may itself start the reload. In that case the load
  // below finds the state Loading and sends no second request, and baseOnLoaded shows the ad.
  m_ifLoadAndShow = true;
  if (Loaded())
    return show(gameObject, listener);
  return load(gameObject, listener);
}

bool AdvertBaseController::close() {
  log(KEMBUtil::LOG_TYPE_DEBUG, " close called");
  m_gameObject.reset();
  removeAd();
  return true;
}

bool AdvertBaseController::Equals(const AdvertBaseController& c) const {
  return m_type == c.m_type && m_source == c.m_source && m_id == c.m_id;
}

void AdvertBaseController::report(const char* eventName, const std::optional<std::string>* value) const {
  KEMBEventParam param;
  param.add(EVENT_TAG_ADID, ID());
  param.add(EVENT_TAG_NAME, std::string(eventName));
  // A null pointer and a pointer to none both leave the value out of the event.
  if (value && *value)
    param.add(EVENT_TAG_VALUE, *value);
  KEMBReport::reportEvent(EventTagName(), param);
  ++m_reportCounts[eventName];
}

void AdvertBaseController::baseOnRequest() {
  log(KEMBUtil::LOG_TYPE_DEBUG, " baseOnRequest");
  report("request", nullptr);
}

void AdvertBaseController::baseOnLoaded() {
  log(KEMBUtil::LOG_TYPE_DEBUG, " baseOnLoaded ");
  // Date, count and state are renewed before the listener is told, so a listener that calls show
  // from onAdLoaded passes the lifetime rule with the new ad.
  m_loadDate = controllerNowTicks();
  m_showTimes = 0;
  m_state = STATE_LOADED;
  m_expiryHandled = false;
  if (m_listener)
    m_listener->onAdLoaded(this);
  report("onAdReady", nullptr);
  if (m_ifLoadAndShow)
    show(m_gameObject.get(), m_listener);
}

void AdvertBaseController::baseOnShowed() {
  log(KEMBUtil::LOG_TYPE_DEBUG, " baseOnShowed ");
  // Dropped before the reload below, which should fetch the next ad without showing it on arrival.
  m_ifLoadAndShow = false;
  m_showTimes += 1;
  if (m_listener)
    m_listener->onAdShowed(this);
  report("onAdShow", nullptr);
  // With a limit of 3 the third showing requests the next ad, and baseOnLoaded sets the count back
  // to 0. A limit of 0 or less means no limit.
  if (m_type != AdvertConstants::ADTYPE_SPLASH && m_type != AdvertConstants::ADTYPE_BANNER &&
      m_validShowTimes > 0 && m_showTimes >= m_validShowTimes) {
    log(KEMBUtil::LOG_TYPE_DEBUG, " showDate touch, reload");
    load(m_gameObject.get(), m_listener);
  }
}

void AdvertBaseController::baseOnClicked() {
  log(KEMBUtil::LOG_TYPE_DEBUG, " baseOnClicked ");
  if (m_listener)
    m_listener->onAdClicked(this);
  report("onAdClick", nullptr);
}

void AdvertBaseController::baseOnRewarded(const std::optional<std::string>& message) {
  log(KEMBUtil::LOG_TYPE_DEBUG, " baseOnRewarded ");
  if (m_listener)
    m_listener->onAdRewarded(this, message);
  report("onAdRewarded", nullptr);
}

void AdvertBaseController::baseOnError(const std::optional<std::string>& error) {
  log(KEMBUtil::LOG_TYPE_ERROR, std::string(" baseOnError ").append(KEMBUtil::orEmpty(error)));
  m_state = STATE_ERROR;
  // A failure without text is kept as an empty string, so that none still means no failure so far.
  m_lastError = error ? error : std::optional<std::string>("");
  if (m_listener)
    m_listener->onAdError(this, error);
  m_gameObject.reset();
  m_ifLoadAndShow = false;
  report("onAdFailed", &error);
}

void AdvertBaseController::baseOnFinish(const std::optional<std::string>& info) {
  log(KEMBUtil::LOG_TYPE_DEBUG, std::string(" baseOnFinish ").append(KEMBUtil::orEmpty(info)));
  if (m_listener)
    m_listener->onAdFinish(this);
  m_gameObject.reset();
  m_ifLoadAndShow = false;
  report("onAdClosed", &info);
}

void AdvertBaseController::baseOnDislike(const std::optional<std::string>& info) {
  log(KEMBUtil::LOG_TYPE_DEBUG, std::string(" baseOnDislike ").append(KEMBUtil::orEmpty(info)));
  // Without info the dislike is just reported; with it the ad also counts as closed for the
  // listener.
  if (info) {
    if (m_listener)
      m_listener->onAdFinish(this);
    m_gameObject.reset();
  }
  report("onSelected dislike", &info);
}

}  // namespace Kemb
