// AdvertManager: the singleton, the ad configuration document, the placement tables, network
// start-up, permissions and the start-up placement routines.
#include "sdk/advertisement/AdvertManager.h"

#include <algorithm>
#include <system_error>

#include "adclients/AdMobClient.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"
#include "engine/Platform.h"
#include "engine/WebRequest.h"
#include "sdk/KEMBConfigSchema.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBRemoteGate.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/KEMBUtil.h"

namespace Kemb {

namespace {
// Turns the ad configuration document into started networks and a table of placements, and gives
// start-up code routines for the placements with fixed names. getInstance takes the stored
// document or else the shipped one; that text and one fetched later by updateRemoteConfig both go
// through libInitByJConfigText, which handles the vendors before the placements. A later document
// moves the current table to a backup slot and retires it, and while that slot is filled no
// further table is accepted. Faults in a document surface as AdvertConfigError with the path of
// the member, and whatever was applied before the fault stays applied.
const char* trueFalse(bool b) {
  return b ? "True" : "False";
}

// For "placeList" and 2 this gives "placeList[2]", the form of the error paths.
std::string at(const char* list, size_t index) {
  return std::string(list) + "[" + std::to_string(index) + "]";
}

// Runs `fn`, turning a JSON member fault into an AdvertConfigError at `path`.
template <class Fn>
auto withPath(const std::string& path, Fn fn) -> decltype(fn()) {
  // The member named by the fault is appended to the path: "placeList[2]" and "show" become
  // "placeList[2].show". Other exception types pass through unchanged.
  try {
    return fn();
  } catch (const KEMBJsonError& e) {
    throw AdvertConfigError(e.member().empty() ? path : path + "." + e.member(), e.what());
  }
}
}  // namespace

AdvertManager::AdvertManager(const std::optional<std::string>& appName,
                             const std::optional<std::string>& appDesc, bool ifDebug)
    : m_appName(appName), m_appDesc(appDesc), m_ifDebug(ifDebug) {
  m_localPath = engine::Platform::get().app().persistentDataPath() / LOCALPATHNAME;
  // With an error code the call doesn't throw, so a directory that can't be created does not stop
  // the manager from being built.
  std::error_code ec;
  std::filesystem::create_directories(m_localPath, ec);
}

void AdvertManager::log(int type, const std::string& msg) const {
  KEMBUtil::KEMBLog(type, TAG, msg);
}

void AdvertManager::log(int type, const std::string& msg, std::size_t maxBytes) const {
  KEMBUtil::KEMBLog(type, TAG, msg, maxBytes);
}

AdvertManager* AdvertManager::getInstance(const std::optional<std::string>& appName,
                                          const std::optional<std::string>& appDesc, bool ifDebug,
                                          const std::optional<std::string>& channel) {
  KEMBRuntime& runtime = KEMBRuntime::current();
  AdvertManager* manager = runtime.adManager();
  if (!manager) {
    std::lock_guard<std::mutex> lock(m_instanceLock);
    // Asked again under the lock, since another thread may have built the manager between the
    // first look and this one. The runtime takes ownership; callers get a plain pointer.
    manager = runtime.adManager();
    if (!manager)
      manager = runtime.adoptAdManager(
          std::unique_ptr<AdvertManager>(new AdvertManager(appName, appDesc, ifDebug)));
  }
  // A name or description of none keeps the earlier one, but the channel is replaced even by none.
  // The debug flag counts just for the call that builds the manager.
  if (appName)
    manager->m_appName = appName;
  if (appDesc)
    manager->m_appDesc = appDesc;
  manager->m_channel = channel;

  // A stored copy that cannot be read is set aside (error line) and the shipped copy used.
  std::optional<std::string> text = KEMBUtil::getStoredDocument(KEMBUtil::PREFERENCE_TAG_ADCONFIG);
  if (KEMBUtil::isNullorEmptyString(text)) {
    manager->log(KEMBUtil::LOG_TYPE_DEBUG, "getPreferenceString from Resources");
    text = KEMBUtil::getStringFromStreamingAssets("adcfg.json");
    if (KEMBUtil::isNullorEmptyString(text)) {
      // The caller still gets a manager here, one to which this call has applied no configuration.
      manager->log(KEMBUtil::LOG_TYPE_ERROR, "Init config can not find config");
      return manager;
    }
  }
  manager->log(KEMBUtil::LOG_TYPE_DEBUG, "Init config by " + KEMBUtil::logDocument(*text),
               KEMBUtil::kMaxDocumentLineBytes);
  // Runs on every call that finds a document, not just the first, so calling getInstance again
  // with placements in the table takes the replacement path. A malformed document throws from
  // here, but the runtime already owns the manager, and existing still finds it.
  manager->libInitByJConfigText(*text);
  return manager;
}

AdvertManager* AdvertManager::existing() {
  return KEMBRuntime::current().adManager();
}

// Never creates a manager; unlike existing, it logs an error when there is none.
AdvertManager* AdvertManager::Instance() {
  AdvertManager* manager = existing();
  if (!manager)
    KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "getInstance return null");
  return manager;
}

std::string AdvertManager::getAdTtypeString(int32_t adtype) {
  return adTypeName(adtype);
}

bool AdvertManager::libInitByJConfigText(const std::string& text) {
  nlohmann::json doc;
  // Parse faults are turned into AdvertConfigError with an empty path, which stands for the
  // document itself, so callers meet the same type as for faults found later.
  try {
    doc = KEMBJson::parseObject(text, "adcfg");
  } catch (const KEMBJsonError& e) {
    throw AdvertConfigError("", e.what());
  }
  return libInitByJConfig(&doc);
}

// A missing list or a refused replacement answers false, while a malformed member throws. Vendors
// are handled first and are not undone: when the placement list is then missing or refused, the
// networks have already been started and their app ids recorded.
bool AdvertManager::libInitByJConfig(const nlohmann::json* config) {
  if (!config) {
    log(KEMBUtil::LOG_TYPE_ERROR, "libInitByJConfig param null");
    return false;
  }
  if (!config->is_object())
    throw AdvertConfigError("", "the document is not a JSON object");
  const nlohmann::json* vendors = KEMBJson::member(*config, CFG_TAG_VENDORLIST);
  if (!vendors) {
    log(KEMBUtil::LOG_TYPE_ERROR, "libInitByJConfig vendorlist null");
    return false;
  }
  if (!vendors->is_array())
    throw AdvertConfigError(CFG_TAG_VENDORLIST, "not an array");
  for (size_t i = 0; i < vendors->size(); ++i) {
    const nlohmann::json& vendor = (*vendors)[i];
    const std::string path = at(CFG_TAG_VENDORLIST, i);
    if (!vendor.is_object())
      throw AdvertConfigError(path, "not an object");
    // A vendor without this member counts as false, so its network is started.
    const nlohmann::json* notinitMember = KEMBJson::member(vendor, CFG_TAG_NOTINIT);
    const bool notinit =
        notinitMember ? withPath(path, [&] { return KEMBJson::toBool(notinitMember, CFG_TAG_NOTINIT); })
                      : false;
    const std::optional<std::string> source = KEMBJson::getText(vendor, CFG_TAG_NAME);
    const std::optional<std::string> appId = KEMBJson::getText(vendor, CFG_TAG_APPID);
    // Vendor names and app ids reach log lines, not event parameters: control characters only.
    refuseUnsafe(path + "." + CFG_TAG_NAME, source, -1);
    refuseUnsafe(path + "." + CFG_TAG_APPID, appId, -1);
    // initVendorByAppID does not know the vendor's index and throws with an empty path. The full
    // path is added here, for example "vendorList[1].appid".
    try {
      initVendorByAppID(source, appId, notinit);
    } catch (const AdvertConfigError& e) {
      throw AdvertConfigError(path + "." + CFG_TAG_APPID, e.what());
    }
  }

  const nlohmann::json* places = KEMBJson::member(*config, CFG_TAG_PLACEMENTLIST);
  if (!places) {
    log(KEMBUtil::LOG_TYPE_ERROR, "libInitByJConfig placelist null");
    return false;
  }
  if (!places->is_array())
    throw AdvertConfigError(CFG_TAG_PLACEMENTLIST, "not an array");
  // The first document finds the table empty and skips this block. The second moves that table to
  // the backup slot, and a third is refused as long as the slot is filled.
  if (!m_placementList.empty()) {
    if (m_bkplacementList) {
      log(KEMBUtil::LOG_TYPE_ERROR, "libInitByJConfig placelist and bk placelist all not null");
      return false;
    }
    // The old placements are kept, not destroyed, so pointers handed out by getPlacement stay
    // valid after the change.
    m_bkplacementList = std::move(m_placementList);
    m_placementList = PlacementTable{};
    // The index holds plain pointers into the replaced table. Left uncleared, it would make
    // createPlacement return retired placements for names that occur in both documents.
    m_placementIndex.clear();
    // Nothing reaches the replaced placements any more, network callbacks included.
    for (auto& [name, placement] : *m_bkplacementList)
      placement->retire();
  }
  applyPlacements(*places);
  return true;
}

// Ids and names go into event parameters ("key,value|key,value") and log lines: one holding a
// control character or a separator would forge or break them, so the document is refused.
void AdvertManager::refuseUnsafe(const std::string& path, const std::optional<std::string>& text,
                                 int allowBars) {
  // A missing text is no fault here; the code that uses the value decides what to do without it.
  if (!text)
    return;
  // A negative allowBars asks for the control-character check alone; zero or more selects the
  // stricter check and is passed on to it. Either one returns the reason, which becomes the error
  // message.
  if (auto why = allowBars < 0 ? KEMBConfigSchema::controlCharacterIn(*text)
                               : KEMBConfigSchema::unsafeText(*text, allowBars))
    throw AdvertConfigError(path, *why);
}

// Entries are applied one by one in document order, so a fault in the third leaves the first two
// placements in the table.
void AdvertManager::applyPlacements(const nlohmann::json& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& entry = list[i];
    const std::string path = at(CFG_TAG_PLACEMENTLIST, i);
    if (!entry.is_object())
      throw AdvertConfigError(path, "not an object");
    const std::optional<std::string> name = KEMBJson::getText(entry, CFG_TAG_NAME);
    refuseUnsafe(path + "." + CFG_TAG_NAME, name, 0);
    const int32_t type = getPlaceTypeByConfig(KEMBJson::getText(entry, CFG_TAG_TYPE));
    const int32_t model = getPlayModelByConfig(KEMBJson::getText(entry, CFG_TAG_PLACEMENTPLAYMODEL));
    const int32_t launch =
        withPath(path, [&] { return KEMBJson::getInt(entry, CFG_TAG_PLACEMENTLAUNCHTIME); });
    const bool show = withPath(path, [&] { return KEMBJson::getBool(entry, CFG_TAG_PLACEMENTIFSHOW); });
    // Null comes back for a missing or empty name, and that entry is skipped. For a name already
    // in the table the existing placement comes back, and the ads below are added to it.
    AdvertPlacement* placement = createPlacement(type, name, model, launch, show);
    if (!placement)
      continue;
    const nlohmann::json* ads = KEMBJson::member(entry, CFG_TAG_ADLIST);
    // The placement stays in the table without any ads from this entry. Reading the name is fine
    // here, because createPlacement returns a placement for a non-empty name alone.
    if (!ads) {
      log(KEMBUtil::LOG_TYPE_ERROR, "libInitByJConfig place " + *name + " without adlist ");
      continue;
    }
    if (!ads->is_array())
      throw AdvertConfigError(path + "." + CFG_TAG_ADLIST, "not an array");
    for (size_t j = 0; j < ads->size(); ++j) {
      const nlohmann::json& ad = (*ads)[j];
      const std::string adPath = path + "." + at(CFG_TAG_ADLIST, j);
      if (!ad.is_object())
        throw AdvertConfigError(adPath, "not an object");
      refuseUnsafe(adPath + "." + AdvertBaseController::CFG_TAG_ADID,
                   KEMBJson::getText(ad, AdvertBaseController::CFG_TAG_ADID), 0);
      // A member fault raised while the ad is added gets the full path, such as
      // "placeList[0].adList[1].loadSecond".
      withPath(adPath, [&] { placement->addAdvertController(ad, KEMBJson::getText(ad, CFG_TAG_ADSOURCE)); });
    }
  }
}

int32_t AdvertManager::getPlaceTypeByConfig(const std::optional<std::string>& type) {
  return KEMBConfigSchema::placementType(type);
}

int32_t AdvertManager::getPlayModelByConfig(const std::optional<std::string>& model) {
  return KEMBConfigSchema::playModel(model);
}

// The name is the key: when it is already taken, the existing placement is returned as it is and
// the other arguments are ignored.
AdvertPlacement* AdvertManager::createPlacement(int32_t type, const std::optional<std::string>& position,
                                                int32_t showType, int32_t validLaunchTimes, bool ifShow) {
  if (KEMBUtil::isNullorEmptyString(position)) {
    log(KEMBUtil::LOG_TYPE_ERROR, "createPlacement param error ");
    return nullptr;
  }
  if (auto it = m_placementIndex.find(*position); it != m_placementIndex.end())
    return it->second;
  m_placementList.emplace_back(
      *position, std::unique_ptr<AdvertPlacement>(
                     new AdvertPlacement(type, *position, showType, validLaunchTimes, ifShow, m_ifDebug)));
  // The index points at the placement itself, which the table holds through a unique_ptr, so the
  // pointer survives the table growing.
  AdvertPlacement* made = m_placementList.back().second.get();
  m_placementIndex.emplace(*position, made);
  return made;
}

// An unknown name answers null without a log line, while a missing or empty one is logged.
// Replaced placements are not found, and the caller does not own the result.
AdvertPlacement* AdvertManager::getPlacement(const std::optional<std::string>& position) {
  if (KEMBUtil::isNullorEmptyString(position)) {
    log(KEMBUtil::LOG_TYPE_ERROR, "createPlacement param error ");
    return nullptr;
  }
  auto it = m_placementIndex.find(*position);
  return it == m_placementIndex.end() ? nullptr : it->second;
}

// None can mean either an unknown vendor or one recorded without an app id. Names must match
// exactly, including case.
std::optional<std::string> AdvertManager::getAppId(const std::string& source) const {
  for (const auto& [name, appId] : m_vendorList)
    if (name == source)
      return appId ? appId : std::optional<std::string>();
  return std::nullopt;
}

// ---- networks ----

void AdvertManager::initVendorByAppID(const std::optional<std::string>& source,
                                      const std::optional<std::string>& appId, bool notinit) {
  log(KEMBUtil::LOG_TYPE_DEBUG, std::string("initVendor source ")
                                    .append(KEMBUtil::orEmpty(source))
                                    .append(" appId ")
                                    .append(KEMBUtil::orEmpty(appId))
                                    .append(" notinit ")
                                    .append(trueFalse(notinit)));
  if (KEMBUtil::isNullorEmptyString(source)) {
    log(KEMBUtil::LOG_TYPE_ERROR, "initVendor error source");
    return;
  }
  // With notinit set the network is not started and the vendor is just recorded below.
  if (!notinit) {
    if (*source == ADSOURCE_TOPON) {
      // The configured text holds two values: "a1|k2" gives app id "a1" and app key "k2". A text
      // that can't be split throws before the network is started or the vendor recorded.
      const std::optional<KEMBConfigSchema::TopOnAppId> parts = KEMBConfigSchema::splitTopOnAppId(appId);
      if (!parts)
        throw AdvertConfigError("", "a TopOn vendor needs \"appid\" as app id and app key joined by \"|\"");
      const std::string& id = parts->appId;
      const std::string& key = parts->appKey;
      const std::string channel(KEMBUtil::orEmpty(m_channel));
      auto& topon = engine::adclients::TopOnClient::instance();
      // Channel and debug flag are handed over before start, so that the start already runs with
      // them.
      topon.setChannel(channel);
      topon.setLogDebug(m_ifDebug);
      topon.start(id, key);
      log(KEMBUtil::LOG_TYPE_DEBUG, "initVendor init TopOn channel " + channel + " appid " + id + " appkey " +
                                        key + " ifdebug " + trueFalse(m_ifDebug));
    } else if (*source == ADSOURCE_UNITY) {
      engine::adclients::UnityAdsClient::instance().Initialize(std::string(KEMBUtil::orEmpty(appId)),
                                                               m_ifDebug);
    } else if (*source == ADSOURCE_ADMOB) {
      // No app id is passed to this network; the configured one is just recorded. The outcome
      // arrives in the callback, and the code here does not wait for it.
      engine::adclients::AdMobClient::Initialize([](const engine::adclients::AdMobInitStatus& status) {
        KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "initVendor init admob status " + status.toString());
      });
    } else {
      // An unknown name is logged but does not end the call, so its app id is still recorded and
      // getAppId can find it.
      log(KEMBUtil::LOG_TYPE_ERROR, "initVendor unknow adname " + *source);
    }
  }
  // Updating in place keeps one entry per vendor name, so a later document replaces the app id
  // instead of adding a second entry.
  for (auto& [name, id] : m_vendorList)
    if (name == *source) {
      id = appId;
      return;
    }
  m_vendorList.emplace_back(*source, appId);
}

// Looks up param[source]["appid"] and records it with notinit set, so this route never starts a
// network.
void AdvertManager::initVendor(const std::string& source,
                               const std::map<std::string, std::map<std::string, std::string>>& param) {
  if (source.empty()) {
    log(KEMBUtil::LOG_TYPE_ERROR, "initVendor error source " + source);
    return;
  }
  auto it = param.find(source);
  if (it != param.end()) {
    auto id = it->second.find(ADAPPID);
    if (id != it->second.end()) {
      initVendorByAppID(source, id->second, true);
      return;
    }
  }
  log(KEMBUtil::LOG_TYPE_ERROR, "initVendor param error source " + source);
}

int32_t AdvertManager::MinValidLaunchtime() const {
  // -1 stands for no value yet and is also the answer for an empty table. Launch times 5, 2 and 3
  // give 5, then 2, and 2 stays.
  int32_t m = -1;
  for (const auto& [name, placement] : m_placementList) {
    const int32_t gate = placement->ValidLaunchTime();
    if (m < 0 || gate < m)
      m = gate;
  }
  return m;
}

void AdvertManager::getNeededPermissionByAdSource(const std::string& source,
                                                  std::vector<std::string>& permissionList) {
  // With a minimum of 3, the second run of the app adds nothing and the third one does. An empty
  // table gives -1, which holds back no run count of zero or more.
  if (KEMBUtil::AppRunCount() < MinValidLaunchtime()) {
    log(KEMBUtil::LOG_TYPE_DEBUG,
        "getNeededPermissionByAdSource launchtime lower then min valid launch time");
    return;
  }
  if (source == ADSOURCE_VIVO || source == ADSOURCE_GDT || source == ADSOURCE_TT) {
    addNeededPermission(permissionList, PERMISSION_READ_PHONE_STATE);
    addNeededPermission(permissionList, PERMISSION_WRITE_EXTERNAL_STORAGE);
  }
}

void AdvertManager::addNeededPermission(std::vector<std::string>& permissionList,
                                        const std::string& permission) {
  // Several networks may need the same permission, so one already in the list is not added again.
  if (std::find(permissionList.begin(), permissionList.end(), permission) == permissionList.end())
    permissionList.push_back(permission);
}

// ---- start-up placements ----

namespace {
// The routine keeps its arguments as plain pointers, so the texts, the scene object and the
// listener must still exist when its body runs. A missing manager or placement is logged and ends
// it without a yield; otherwise it yields the result of loadAndShow.
engine::Routine loadAndShowStartup(const char* position, const char* missingText,
                                   engine::GameObject* gameObject, AdvertListener* listener) {
  AdvertManager* manager = AdvertManager::Instance();
  AdvertPlacement* placement = manager ? manager->getPlacement(std::string(position)) : nullptr;
  if (!placement) {
    KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, AdvertManager::TAG, missingText);
    co_return;
  }
  co_yield placement->loadAndShow(gameObject, listener);
}
}  // namespace

// Not a coroutine itself: it hands back the shared routine, set up with the splash placement's
// name.
engine::Routine AdvertManager::LoadAndShowSplash(engine::GameObject* gameObject, AdvertListener* listener) {
  return loadAndShowStartup(ADPOSITION_DEFSPLASH, "LoadAndShowSplash can not find placement", gameObject,
                            listener);
}

engine::Routine AdvertManager::LoadSetupBanner(engine::GameObject* gameObject, AdvertListener* listener) {
  return loadAndShowStartup(ADPOSITION_DEFSETUPBANNER, "LoadBanner can not find placement", gameObject,
                            listener);
}

engine::Routine AdvertManager::LoadSetupInterstitial(engine::GameObject* gameObject,
                                                     AdvertListener* listener) {
  return loadAndShowStartup(ADPOSITION_DEFSETUPRETINTERSTITIAL,
                            "LoadSetupInterstitial can not find placement", gameObject, listener);
}

// Looks the placement up in the current table and returns its own answer to close; false also
// stands for a placement that was not found.
bool AdvertManager::closeSplash() {
  AdvertManager* manager = Instance();
  AdvertPlacement* placement = manager ? manager->getPlacement(std::string(ADPOSITION_DEFSPLASH)) : nullptr;
  if (!placement) {
    log(KEMBUtil::LOG_TYPE_ERROR, "closesplash can not find placement");
    return false;
  }
  return placement->close();
}

bool AdvertManager::CloseSetupBanner() {
  AdvertManager* manager = Instance();
  AdvertPlacement* placement =
      manager ? manager->getPlacement(std::string(ADPOSITION_DEFSETUPBANNER)) : nullptr;
  if (!placement) {
    log(KEMBUtil::LOG_TYPE_ERROR, "LoadBanner can not find placement");
    return false;
  }
  return placement->close();
}

// ---- remote configuration update ----

engine::Routine AdvertManager::updateRemoteConfig(std::optional<std::string> channel) {
  // The channel was taken by value, so it is still valid if the routine first runs after the call
  // has returned.
  engine::WebForm form = KEMBUtil::getWebRequestParam(channel);
  const std::string url = KEMBUtil::getRemoteConfigUrl("/appserver/index.php/GetADConfig");
  log(KEMBUtil::LOG_TYPE_DEBUG, "updateRemoteConfig " + url);
  engine::WebRequest request = engine::WebRequest::Post(url, form);
  // The routine is suspended until the request ends and then uses members again, so the manager
  // must still exist at that point.
  co_await request.Send();
  // A failed request changes nothing: the current placements and the stored document stay as they
  // are.
  if (request.isNetworkError() || request.isHttpError()) {
    log(KEMBUtil::LOG_TYPE_ERROR, "get remote config netRequest error " + request.error());
    co_return;
  }
  const std::optional<std::string> stored = KEMBUtil::getPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG);
  const std::optional<std::string> text = request.text();
  if (KEMBUtil::isNullorEmptyString(text)) {
    log(KEMBUtil::LOG_TYPE_ERROR,
        "get remote config error" + (request.notText().empty() ? std::string() : ": " + request.notText()));
    co_return;
  }
  // An unchanged document stops here; applying it again would retire the current placements and
  // fill the backup slot for nothing. If nothing is stored yet, the fetched text goes on even when
  // it equals the shipped copy.
  if (stored && *stored == *text) {
    log(KEMBUtil::LOG_TYPE_DEBUG, "get remote config same with local");
    co_return;
  }
  log(KEMBUtil::LOG_TYPE_DEBUG, "get remote config " + KEMBUtil::logDocument(*text),
      KEMBUtil::kMaxDocumentLineBytes);
  // A document with an error is refused before anything of it is applied or stored.
  if (!KEMBRemoteGate::admit(KEMBConfigKind::Advert, *text))
    co_return;
  bool applied = false;
  try {
    applied = libInitByJConfigText(*text);
  } catch (const std::exception& e) {
    // Applied up to the fault, as at start-up; a malformed document is never stored.
    log(KEMBUtil::LOG_TYPE_ERROR, std::string("get remote config malformed, not stored: ") + e.what());
    co_return;
  }
  // Stored after it was applied in full, because getInstance prefers the stored copy at the next
  // start. A document answered with false, for instance because the backup slot was filled, is not
  // stored either.
  if (applied)
    KEMBRemoteGate::store(KEMBUtil::PREFERENCE_TAG_ADCONFIG, *text);
}

}  // namespace Kemb
