// KEMBManager: the SDK facade.
#include "sdk/KEMBManager.h"

#include "sdk/KEMBUtil.h"

#include <cstdint>

#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/WebRequest.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBRemoteGate.h"
#include "sdk/KEMBReport.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/advertisement/AdvertConfigError.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertPlacement.h"

namespace Kemb {

// Chooses and applies the game-box configuration, refreshes it from the server, and paces adverts
// around level ends, with reports and host calls on the way. init() picks the stored or shipped
// text, readGbConfig() copies its values into the state held by KEMBRuntime, and the ad manager is
// then obtained with those values, so that order matters. The level hooks record start times and
// the level number, which later supply durations and feed showOrLoadAdvertmentByParam(). That
// method combines a lowest level, a countdown kept in the preferences and a cooling time kept in
// memory.
KEMBManagerState& KEMBManager::state() {
  return KEMBRuntime::current().facadeState();
}

const KEMBHostBridge& KEMBManager::GetAndroidJavaClass() {
  // One handle is made on first use and serves all later host calls. It holds only the class name
  // and looks the host up on each call, so a host installed afterwards is still found.
  static const KEMBHostBridge handle(javaClassName);
  return handle;
}

void KEMBManager::setAppRunCount(int32_t appRunCount) {
  GetAndroidJavaClass().setAppRunCount(appRunCount);
}

void KEMBManager::shareString(const std::optional<std::string>& shareSubject,
                              const std::optional<std::string>& shareBody) {
  std::string msg = "shareString subject ";
  msg.append(KEMBUtil::orEmpty(shareSubject)).append(" body ").append(KEMBUtil::orEmpty(shareBody));
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, msg);
  GetAndroidJavaClass().shareString(shareSubject, shareBody);
}

void KEMBManager::mailString(const std::optional<std::string>& address,
                             const std::optional<std::string>& subject,
                             const std::optional<std::string>& body) {
  // The log line carries the subject and body only; the address goes to the host without being
  // logged.
  std::string msg = "mailString subject ";
  msg.append(KEMBUtil::orEmpty(subject)).append(" body ").append(KEMBUtil::orEmpty(body));
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, msg);
  GetAndroidJavaClass().mailString(address, subject, body);
}

void KEMBManager::CallQuit(const std::optional<std::string>& gameObject) {
  GetAndroidJavaClass().Quit(gameObject);
}

// ---- start-up and the game-box configuration ----

namespace {
void managerLog(int type, const std::string& msg, std::size_t maxBytes = KEMBUtil::kMaxLogLineBytes) {
  KEMBUtil::KEMBLog(type, KEMBManager::TAG, msg, maxBytes);
}

const char* boolText(bool b) {
  return b ? "True" : "False";
}

int64_t nowTicks() {
  return engine::Platform::get().clock().nowTicks();
}

// The stored copy's channel when it can be compared with the shipped one; none (with an error
// line) when the stored copy is not a JSON object or carries no channel: it then counts as absent.
std::optional<std::string> storedChannel(const std::string& stored) {
  std::string why;
  auto doc = KEMBJson::tryParseObject(stored, "stored gbconfig", &why);
  if (!doc) {
    managerLog(KEMBUtil::LOG_TYPE_ERROR, "KEMBManager " + why + ", use assets");
    return std::nullopt;
  }
  // getText() also gives none for a JSON null, so a stored copy with "channel": null is treated
  // like one without the key.
  auto channel = KEMBJson::getText(*doc, "channel");
  if (!channel)
    managerLog(KEMBUtil::LOG_TYPE_ERROR, "KEMBManager stored gbconfig has no channel, use assets");
  return channel;
}
}  // namespace

// Returns true for the call that did the start-up and false for a later one. A missing or
// unreadable configuration does not stop it: the ad manager is still requested and the SDK still
// counts as initialised.
bool KEMBManager::init() {
  managerLog(KEMBUtil::LOG_TYPE_DEBUG, "KEMBManager init");
  // Tested before the launch count is raised, so calling init() again in the same run does not
  // count a second launch.
  if (state().m_ifInit)
    return false;
  // Counted in the store in one step: a second process starting at the same time adds its own.
  engine::Platform::get().prefs().incrementInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT);

  // A stored copy that cannot be read is set aside here (error line) and counts as none.
  const std::optional<std::string> stored = KEMBUtil::getStoredDocument(KEMBUtil::PREFERENCE_TAG_GBCONFIG);
  managerLog(KEMBUtil::LOG_TYPE_DEBUG,
             "KEMBManager read localCFG " + KEMBUtil::logDocument(KEMBUtil::orEmpty(stored)),
             KEMBUtil::kMaxDocumentLineBytes);
  // With no stored text the shipped file is used. Otherwise the stored copy wins if the shipped
  // file is empty or unreadable, or if both name the same channel; in the other cases the shipped
  // file wins. For example, stored "a" with shipped "a" keeps the stored copy, while stored "a"
  // with shipped "b" takes the shipped one.
  std::optional<std::string> chosen;
  if (KEMBUtil::isNullorEmptyString(stored)) {
    chosen = KEMBUtil::getStringFromStreamingAssets("gbcfg.json");
    managerLog(
        KEMBUtil::LOG_TYPE_DEBUG,
        "KEMBManager read localCFG null use assets " + KEMBUtil::logDocument(KEMBUtil::orEmpty(chosen)),
        KEMBUtil::kMaxDocumentLineBytes);
  } else {
    const std::optional<std::string> shipped = KEMBUtil::getStringFromStreamingAssets("gbcfg.json");
    managerLog(KEMBUtil::LOG_TYPE_DEBUG,
               "KEMBManager read assetsCFG " + KEMBUtil::logDocument(KEMBUtil::orEmpty(shipped)),
               KEMBUtil::kMaxDocumentLineBytes);
    std::string shippedWhy;
    if (KEMBUtil::isNullorEmptyString(shipped)) {
      chosen = stored;
    } else if (auto shippedDoc = KEMBJson::tryParseObject(*shipped, "shipped gbcfg.json", &shippedWhy);
               !shippedDoc) {
      // Nothing to compare with: the stored copy is the only usable document.
      managerLog(KEMBUtil::LOG_TYPE_ERROR, "KEMBManager " + shippedWhy + ", use local");
      chosen = stored;
    } else if (auto local = storedChannel(*stored); !local) {
      chosen = shipped;
    } else {
      // A shipped file without a channel gives none here, which cannot equal the stored channel,
      // so the shipped file is then chosen.
      const std::optional<std::string> assets = KEMBJson::getText(*shippedDoc, "channel");
      managerLog(KEMBUtil::LOG_TYPE_DEBUG, "KEMBManager read localChannel " + *local + " assetsChannel " +
                                               std::string(KEMBUtil::orEmpty(assets)));
      if (assets == local) {
        chosen = stored;
      } else {
        managerLog(KEMBUtil::LOG_TYPE_ERROR, "Init with diff channel local " + *local + " assets " +
                                                 std::string(KEMBUtil::orEmpty(assets)));
        chosen = shipped;
      }
    }
  }
  if (KEMBUtil::isNullorEmptyString(chosen))
    managerLog(KEMBUtil::LOG_TYPE_ERROR, "Can not find gbcfg.json");
  else
    readGbConfig(chosen);

  try {
    // Must follow readGbConfig(), since the name, description, debug flag and channel passed here
    // are the ones it has just read.
    state().m_adManager = AdvertManager::getInstance(state().m_appname, state().m_appdesc, state().m_ifDebug,
                                                     state().m_channel);
  } catch (const AdvertConfigError& e) {
    // What was applied before the fault stays; the SDK goes on without the rest.
    managerLog(KEMBUtil::LOG_TYPE_ERROR,
               std::string("Init ad config malformed, applied up to the fault: ") + e.what());
    state().m_adManager = AdvertManager::Instance();
  }
  state().m_ifInit = true;
  return true;
}

// Serves both start-up and the remote update. A text that is empty or not a JSON object leaves the
// state untouched. Otherwise the name, description and channel are replaced, becoming none when
// the document lacks them, whereas a flag that is absent or does not convert keeps its earlier
// value.
void KEMBManager::readGbConfig(const std::optional<std::string>& cfgString) {
  managerLog(KEMBUtil::LOG_TYPE_DEBUG, "read gbcfg " + KEMBUtil::logDocument(KEMBUtil::orEmpty(cfgString)),
             KEMBUtil::kMaxDocumentLineBytes);
  if (KEMBUtil::isNullorEmptyString(cfgString))
    return;
  std::string why;
  auto doc = KEMBJson::tryParseObject(*cfgString, "gbcfg", &why);
  if (!doc) {
    managerLog(KEMBUtil::LOG_TYPE_ERROR, "read gbcfg failed: " + why);
    return;
  }
  state().m_gbcfgJson = std::move(doc);
  state().m_appname = KEMBJson::getText(*state().m_gbcfgJson, "appname");
  state().m_appdesc = KEMBJson::getText(*state().m_gbcfgJson, "appdesc");
  state().m_channel = KEMBJson::getText(*state().m_gbcfgJson, "channel");
  // At start-up the channel reaches the ad manager through getInstance(); this passes on a channel
  // that a later configuration brings to a manager already held.
  if (state().m_adManager)
    state().m_adManager->setChannel(state().m_channel);
  // Each flag on its own: a "debug" that is not a boolean must not keep "uselocal" from being read.
  for (auto [key, flag] :
       {std::pair<const char*, bool*>{"debug", &state().m_ifDebug}, {"uselocal", &state().m_ifLocal}}) {
    try {
      // An absent flag is skipped rather than handed to toBool(), which would throw for nullptr
      // and log an error for a member that is optional.
      if (const nlohmann::json* member = KEMBJson::member(*state().m_gbcfgJson, key))
        *flag = KEMBJson::toBool(member, key);
    } catch (const KEMBJsonError& e) {
      managerLog(KEMBUtil::LOG_TYPE_ERROR, std::string("read gbcfg ") + e.what());
    }
  }
}

// Gives none before a configuration has been applied as well as for an absent key. Numbers,
// booleans and nested values come back in their text form.
std::optional<std::string> KEMBManager::getGBConfigString(const std::string& tag) {
  if (!state().m_gbcfgJson)
    return std::nullopt;
  return KEMBJson::getText(*state().m_gbcfgJson, tag);
}

// ---- remote configuration update ----

engine::Routine KEMBManager::updateRemoteConfig() {
  engine::WebForm form = KEMBUtil::getWebRequestParam(state().m_channel);
  const std::string url = KEMBUtil::getRemoteConfigUrl("/appserver/index.php/GetGBConfig");
  managerLog(KEMBUtil::LOG_TYPE_DEBUG, "updateRemoteConfig " + url);
  {
    // The enclosing block destroys the request before the ad manager's own update is awaited
    // below.
    engine::WebRequest request = engine::WebRequest::Post(url, form);
    co_await request.Send();
    // A failed request, an empty answer or an unchanged text skips only the game-box part; the ad
    // update after the block still runs.
    if (request.isNetworkError() || request.isHttpError()) {
      managerLog(KEMBUtil::LOG_TYPE_ERROR, "get remote config netRequest error " + request.error());
    } else {
      const std::optional<std::string> stored =
          KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG);
      const std::optional<std::string> text = request.text();
      if (KEMBUtil::isNullorEmptyString(text)) {
        managerLog(KEMBUtil::LOG_TYPE_ERROR,
                   "get remote config error" +
                       (request.notText().empty() ? std::string() : ": " + request.notText()));
      } else if (stored && *stored == *text) {
        // The comparison is on the exact text, so an unchanged document is not applied, stored or
        // sent to the host again, while one that differs only in spacing is treated as new.
        managerLog(KEMBUtil::LOG_TYPE_DEBUG, "get remote config same with local");
      } else {
        managerLog(KEMBUtil::LOG_TYPE_DEBUG, "get remote config " + KEMBUtil::logDocument(*text),
                   KEMBUtil::kMaxDocumentLineBytes);
        // A document with an error is refused before anything of it is used: storing one would
        // make every later launch fall back to the shipped copy.
        if (KEMBRemoteGate::admit(KEMBConfigKind::GameBox, *text)) {
          readGbConfig(text);
          // A text that is not a JSON object stops here (readGbConfig logged it): nothing is stored
          // or sent to the host, and the ad update does not run.
          if (!KEMBJson::tryParseObject(*text))
            co_return;
          // Stored only after the text is known to parse as an object, because the next init()
          // compares the channel of this copy with the shipped one to choose between them.
          KEMBRemoteGate::store(KEMBUtil::PREFERENCE_TAG_GBCONFIG, *text);
          GetAndroidJavaClass().setGBConfig(text);
        } else if (!KEMBJson::tryParseObject(*text) && !KEMBRemoteGate::dryRun()) {
          // A refused text that is a JSON object does not stop here, nor does any refused text in
          // a dry run; both go on to the ad update.
          co_return;  // as before: a text that is not a JSON object ends the update
        }
      }
    }
  }
  if (!state().m_adManager) {
    managerLog(KEMBUtil::LOG_TYPE_ERROR, "updateRemoteConfig no ad manager, init has not run");
    co_return;
  }
  // The channel is read from the state again, since readGbConfig() above may have replaced the one
  // sent with the request.
  co_await state().m_adManager->updateRemoteConfig(state().m_channel);
}

// ---- placement operations ----

namespace {
// Gives nullptr both when there is no ad manager yet and when the manager returns no placement for
// the name, so callers handle the two cases alike.
AdvertPlacement* findPlacement(const std::string& name) {
  AdvertPlacement* placement =
      KEMBManager::state().m_adManager ? KEMBManager::state().m_adManager->getPlacement(name) : nullptr;
  if (!placement)
    managerLog(KEMBUtil::LOG_TYPE_DEBUG, "can not find placement name " + name);
  return placement;
}

AdvertListener* listenerOf(engine::GameObject* gameObject, AdvertListener* listener) {
  // A listener passed by the caller takes precedence; the game object is searched only when there
  // is none. With neither, the placement receives nullptr.
  if (!listener && gameObject)
    return gameObject->GetComponent<AdvertListener>();
  return listener;
}
}  // namespace

bool KEMBManager::isLoadAdvertment(const std::string& name) {
  AdvertPlacement* placement = findPlacement(name);
  if (!placement)
    return false;
  const bool loaded = placement->isLoaded();
  managerLog(KEMBUtil::LOG_TYPE_DEBUG, "isLoadAdvertment placement " + name + " return " + boolText(loaded));
  return placement->isLoaded();
}

bool KEMBManager::loadAdvertment(const std::string& name, engine::GameObject* gameObject,
                                 AdvertListener* listener) {
  AdvertPlacement* placement = state().m_adManager ? state().m_adManager->getPlacement(name) : nullptr;
  listener = listenerOf(gameObject, listener);
  if (!placement) {
    managerLog(KEMBUtil::LOG_TYPE_DEBUG, "can not find placement name " + name);
    return false;
  }
  return placement->load(gameObject, listener);
}

bool KEMBManager::showAdvertment(const std::string& name, engine::GameObject* gameObject,
                                 AdvertListener* listener) {
  AdvertPlacement* placement = state().m_adManager ? state().m_adManager->getPlacement(name) : nullptr;
  listener = listenerOf(gameObject, listener);
  if (!placement) {
    managerLog(KEMBUtil::LOG_TYPE_DEBUG, "can not find placement name " + name);
    return false;
  }
  return placement->show(gameObject, listener);
}

bool KEMBManager::closeAdvertment(const std::string& name) {
  AdvertPlacement* placement = findPlacement(name);
  // An unknown name gives false, the same answer as a close() that returned false.
  return placement ? placement->close() : false;
}

// Returns true only if the advert was already loaded and show() returned true. If it was not
// loaded, this call just requests it and returns false, so showing it takes a later call.
bool KEMBManager::showOrLoadAdvertment(const std::string& placement, engine::GameObject* gameObject,
                                       AdvertListener* listener) {
  if (isLoadAdvertment(placement)) {
    KEMBReport::reportEvent("ADSHOW_" + placement + "_show");
    return showAdvertment(placement, gameObject, listener);
  }
  KEMBReport::reportEvent("ADSHOW_" + placement + "_load");
  loadAdvertment(placement, gameObject, listener);
  return false;
}

// True means the advert was ready before the call. False means a load was attempted, and says
// nothing about whether that attempt was accepted, as its result is not passed on.
bool KEMBManager::loadAdvertmentIfNot(const std::string& placement, engine::GameObject* gameObject,
                                      AdvertListener* listener) {
  if (isLoadAdvertment(placement))
    return true;
  loadAdvertment(placement, gameObject, listener);
  return false;
}

// ---- advert parameters and pacing ----

void KEMBManager::readAdvertParam() {
  // The table is built on the first parameter lookup, from the configuration held at that moment,
  // and reused afterwards.
  if (state().m_advertParam)
    return;
  // Created before the configuration is checked, because getAdvertIntParam() dereferences the
  // table without a test. With no configuration it stays empty and lookups give 0.
  state().m_advertParam.emplace();
  if (!state().m_gbcfgJson || !state().m_gbcfgJson->is_object())
    return;
  for (auto it = state().m_gbcfgJson->begin(); it != state().m_gbcfgJson->end(); ++it)
    if (it.key().rfind(ADVERTPARAM_PREFIX, 0) == 0)
      (*state().m_advertParam)[it.key()] = KEMBJson::toText(&it.value()).value_or("");
}

// Returns 0 both for a missing parameter and for one that is not a 32-bit decimal integer; only
// the second writes an error line.
int32_t KEMBManager::getAdvertIntParam(const std::string& paramName) {
  readAdvertParam();
  auto it = state().m_advertParam->find(paramName);
  if (it == state().m_advertParam->end())
    return 0;
  if (auto value = KEMBJson::parseDecimalInt(it->second))
    return *value;
  managerLog(KEMBUtil::LOG_TYPE_ERROR,
             "advert param " + paramName + " is not a decimal integer: " + it->second);
  return 0;
}

namespace {
std::string paramKey(const std::string& placement, const char* suffix) {
  // For the level interval the same key names the configuration parameter and the countdown kept
  // in the preferences, so changing its form would also lose countdowns already stored.
  return std::string(KEMBManager::ADVERTPARAM_PREFIX) + "_" + placement + "_" + suffix;
}
}  // namespace

int32_t KEMBManager::getAdvertParamLowestLevel(const std::string& placement) {
  return getAdvertIntParam(paramKey(placement, ADVERTPARAM_LL_SUFFIX));
}

int32_t KEMBManager::getAdvertParamLevelInterval(const std::string& placement) {
  return getAdvertIntParam(paramKey(placement, ADVERTPARAM_LI_SUFFIX));
}

int32_t KEMBManager::getAdvertParamLevelCoolingTime(const std::string& placement) {
  return getAdvertIntParam(paramKey(placement, ADVERTPARAM_LCT_SUFFIX));
}

bool KEMBManager::ifAdvertShowCooled(const std::string& placement) {
  const int32_t cool = getAdvertParamLevelCoolingTime(placement);
  // A cooling time that is missing, zero or negative switches the check off, and the placement is
  // then not entered in the table.
  if (cool <= 0) {
    managerLog(KEMBUtil::LOG_TYPE_DEBUG, "ifAdvertShowCooled not set return true " + placement);
    return true;
  }
  if (!state().m_advertCoolingTimeTable)
    state().m_advertCoolingTimeTable.emplace();
  auto it = state().m_advertCoolingTimeTable->find(placement);
  // The first check enters the placement with tick 0 and passes. The entry matters beyond this
  // call, because setAdvertShowCoolingTime() updates only placements already in the table.
  if (it == state().m_advertCoolingTimeTable->end()) {
    managerLog(KEMBUtil::LOG_TYPE_DEBUG, "ifAdvertShowCooled first check return true " + placement);
    (*state().m_advertCoolingTimeTable)[placement] = 0;
    return true;
  }
  // Elapsed time is cut to whole seconds and must exceed the cooling time. With a cooling time of
  // 30, 30.9 seconds count as 30 and are refused, while 31 seconds pass.
  const int64_t elapsed = (nowTicks() - it->second) / engine::kTicksPerSecond;
  managerLog(KEMBUtil::LOG_TYPE_DEBUG, "ifAdvertShowCooled elapse " + std::to_string(elapsed) +
                                           " seconds coolingtime " + std::to_string(cool));
  return elapsed > cool;
}

void KEMBManager::setAdvertShowCoolingTime(const std::string& placement) {
  if (!state().m_advertCoolingTimeTable)
    state().m_advertCoolingTimeTable.emplace();
  auto it = state().m_advertCoolingTimeTable->find(placement);
  // A placement that ifAdvertShowCooled() has not entered, such as one with no cooling time set,
  // is left untimed.
  if (it == state().m_advertCoolingTimeTable->end())
    return;
  managerLog(KEMBUtil::LOG_TYPE_DEBUG,
             "setAdvertShowCoolingTime " + std::to_string(nowTicks()) + " placement " + placement);
  it->second = nowTicks();
}

// Returns true only when an advert was shown. The gates run in a fixed order, level, countdown,
// cooling time, then readiness, and each refusal leaves the stored countdown in a state that
// decides how soon the next call tries again.
bool KEMBManager::showOrLoadAdvertmentByParam(const std::string& placement, engine::GameObject* gameObject,
                                              int32_t level) {
  const int32_t lowest = getAdvertParamLowestLevel(placement);
  const int32_t interval = getAdvertParamLevelInterval(placement);
  // A negative level stands for the number recorded by the latest levelStart().
  if (level < 0)
    level = state().m_levelNum;
  managerLog(KEMBUtil::LOG_TYPE_DEBUG, "showOrLoadAdvertmentByParam advert param lowerlevel " +
                                           std::to_string(lowest) + " levelinterval " +
                                           std::to_string(interval) + " level " + std::to_string(level) +
                                           " placement " + placement);
  const std::string key = paramKey(placement, ADVERTPARAM_LI_SUFFIX);
  // Returning before the countdown is touched means that levels below the lowest one do not use up
  // any of the interval.
  if (level < lowest)
    return false;
  const int32_t stored = KEMBUtil::getPreferenceInt(key);
  // A countdown that keeps falling while no ad is ready must not wrap around.
  const int32_t count = stored == INT32_MIN ? stored : stored - 1;
  managerLog(KEMBUtil::LOG_TYPE_DEBUG, "showOrLoadAdvertmentByParam interval is " + std::to_string(count));
  // After a show with interval 3 the preference holds 3. The next two calls reduce it to 2 and 1
  // and return false; the third reaches 0 and goes on to try an advert.
  if (count > 0) {
    KEMBUtil::setPreferenceInt(key, count);
    return false;
  }
  if (!ifAdvertShowCooled(placement)) {
    // Storing 1 makes the next call reach 0 and test the cooling time again, so waiting for it
    // does not restart the whole interval.
    KEMBUtil::setPreferenceInt(key, 1);
    return false;
  }
  if (!showOrLoadAdvertment(placement, gameObject, nullptr)) {
    // The count is 0 or below here, so the next call goes lower still, passes the countdown gate
    // and tries again at once.
    KEMBUtil::setPreferenceInt(key, count);
    return false;
  }
  // Reached only after a successful show, so a failed attempt neither starts the cooling time nor
  // resets the countdown.
  setAdvertShowCoolingTime(placement);
  // An interval of 0 or 1 lets the next call through the countdown gate, since subtracting one
  // gives 0 or less.
  KEMBUtil::setPreferenceInt(key, interval);
  return true;
}

std::string KEMBManager::getLevelDuration(const std::string& level) {
  if (!state().m_levelTimeDic)
    state().m_levelTimeDic.emplace();
  auto it = state().m_levelTimeDic->find(level);
  // The level has no recorded start if it was not started or if levelStart() dropped it to keep
  // the table small; both give "0". A recorded start is left in place, so asking again measures
  // from the same moment.
  if (it == state().m_levelTimeDic->end())
    return "0";
  return std::to_string((nowTicks() - it->second) / 10'000);
}

std::optional<std::string> KEMBManager::getPlacementByCallbackParam(const std::optional<std::string>& param) {
  if (!param)
    return std::nullopt;
  // Without a bar, find() returns npos and substr() takes the whole text, so "home|5" and "home"
  // both give "home".
  return param->substr(0, param->find('|'));
}

// Sets placement to the part before the first bar and returns the number after it. The result is
// -1 when there is no text or no bar, and 0 when the number part cannot be read, so a returned 0
// may be either a real value or unreadable text.
int32_t KEMBManager::parseAdvertParam(const std::optional<std::string>& param,
                                      std::optional<std::string>& placement) {
  placement = getPlacementByCallbackParam(param);
  if (!param)
    return -1;
  const size_t bar = param->find('|');
  if (bar == std::string::npos)
    return -1;
  // The number stops at a second bar if there is one. In "ab|12|c" the bars are at 2 and 5, so the
  // length is 5 - 2 - 1 = 2 and the part is "12".
  const size_t next = param->find('|', bar + 1);
  const std::string number =
      param->substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
  if (auto value = KEMBJson::parseDecimalInt(number))
    return *value;
  managerLog(KEMBUtil::LOG_TYPE_ERROR, "parseAdvertParam value is not a decimal integer: " + number);
  return 0;
}

// ---- level hooks ----

void KEMBManager::levelStart(engine::GameObject* gameObject, const std::optional<std::string>& level,
                             int32_t levelNum, const std::optional<std::string>& user_level) {
  managerLog(KEMBUtil::LOG_TYPE_DEBUG, std::string("levelstart level ").append(KEMBUtil::orEmpty(level)));
  if (!state().m_levelTimeDic)
    state().m_levelTimeDic.emplace();
  auto& starts = *state().m_levelTimeDic;
  // Starting a level again overwrites its earlier tick, so durations count from the latest start.
  // The iterator is kept so that the search below can spare this entry.
  const auto started = starts.insert_or_assign(std::string(KEMBUtil::orEmpty(level)), nowTicks()).first;
  // Levels keep counting past the last board, so the table keeps only the latest starts: the
  // oldest other level goes once it holds more than kMaxLevelStarts levels.
  if (starts.size() > KEMBManagerState::kMaxLevelStarts) {
    // A linear search finds the smallest tick among the other levels. Each start adds at most one
    // entry, so removing one is enough to return to the limit.
    auto oldest = starts.end();
    for (auto it = starts.begin(); it != starts.end(); ++it)
      if (it != started && (oldest == starts.end() || it->second < oldest->second))
        oldest = it;
    starts.erase(oldest);
  }
  // Kept for level ends that arrive without a usable level and for advert pacing called with a
  // negative level.
  state().m_levelNum = levelNum;
  // The level-end advert is requested now because showOrLoadAdvertmentByParam() can show it only
  // if it is loaded by the time the level ends.
  if (!isLoadAdvertment(AD_LEVELEND_INTERTISITIAL))
    loadAdvertment(AD_LEVELEND_INTERTISITIAL, gameObject, nullptr);
  KEMBReport::reportLevel(level, KEMBReport::LEVEL_STATUS_ENTER, std::string("0"), user_level);
  KEMBReport::reportEvent("level" + std::string(KEMBUtil::orEmpty(level)) + "_enter");
}

namespace {
void levelEnd(engine::GameObject* gameObject, std::optional<std::string> level, int32_t levelNum,
              std::optional<std::string> duration, const std::optional<std::string>& user_level,
              bool ifShowAd, const char* logText, const char* status, const char* eventSuffix) {
  // The text and the number are replaced together if either is missing, so they cannot name
  // different levels. With level "7b", number -1 and a recorded 7, both become 7. The duration
  // lookup then finds a start only if levelStart() was given "7" as its text.
  if (!level || levelNum < 0) {
    levelNum = KEMBManager::state().m_levelNum;
    level = std::to_string(levelNum);
  }
  // A duration supplied by the caller is used unchanged; the recorded start is consulted only when
  // there is none.
  if (!duration)
    duration = KEMBManager::getLevelDuration(*level);
  managerLog(KEMBUtil::LOG_TYPE_DEBUG,
             std::string(logText) + *level + " duration " + *duration + " ifShowAd " + boolText(ifShowAd));
  KEMBReport::reportLevel(level, status, duration, user_level);
  KEMBReport::reportEvent("level" + *level + eventSuffix);
  if (ifShowAd) {
    // Sent before the pacing gates, so it counts each level end that allows adverts, while
    // iner_trigger below counts only those where an advert was shown.
    KEMBReport::reportEvent(std::string("iner_arrive"));
    if (KEMBManager::showOrLoadAdvertmentByParam(KEMBManager::AD_LEVELEND_INTERTISITIAL, gameObject,
                                                 levelNum))
      KEMBReport::reportEvent(std::string("iner_trigger"));
  }
}
}  // namespace

void KEMBManager::levelSuccess(engine::GameObject* gameObject, std::optional<std::string> level,
                               int32_t levelNum, std::optional<std::string> duration,
                               const std::optional<std::string>& user_level, bool ifShowAd) {
  // A win and a loss share levelEnd() and differ only in the log text, the reported status and the
  // event suffix.
  levelEnd(gameObject, std::move(level), levelNum, std::move(duration), user_level, ifShowAd,
           "levelsuccess level ", KEMBReport::LEVEL_STATUS_WIN, "_success");
}

void KEMBManager::levelFailure(engine::GameObject* gameObject, std::optional<std::string> level,
                               int32_t levelNum, std::optional<std::string> duration,
                               const std::optional<std::string>& user_level, bool ifShowAd) {
  // A lost level uses the same placement as a won one, so both draw on one advert countdown and
  // one cooling time.
  levelEnd(gameObject, std::move(level), levelNum, std::move(duration), user_level, ifShowAd,
           "levelfailure level ", KEMBReport::LEVEL_STATUS_LOST, "_fail");
}

}  // namespace Kemb
