// KEMBManager: the SDK's static facade for the game. Start-up and the game-box configuration,
// placement operations by name, level hooks with level-end ad pacing, the remote configuration
// update, and the share, feedback-mail and quit requests handed to the host.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Routine.h"
#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBManagerState.h"

namespace engine {
class GameObject;
}

namespace Kemb {

class AdvertManager;
class AdvertListener;

class KEMBManager {
 public:
  KEMBManager() = delete;

  static constexpr const char* TAG = "KEMBManager adver";
  static constexpr const char* AD_LEVELEND_INTERTISITIAL = "levelend_it";
  static constexpr const char* ADVERTPARAM_PREFIX = "advertparam";
  static constexpr const char* ADVERTPARAM_LL_SUFFIX = "lowerlevel";
  static constexpr const char* ADVERTPARAM_LI_SUFFIX = "levelinterval";
  static constexpr const char* ADVERTPARAM_LCT_SUFFIX = "levelcoolingtime";

  // Name of the host class the facade calls.
  static constexpr const char* javaClassName = "com.dorvask.pemtol.DVSInterfManager";

  // --- start-up and the game-box configuration ---

  // Starts the SDK once: counts the launch, reads the stored or shipped game-box configuration
  // (chosen by channel) and creates the ad manager. False when it had already run.
  static bool init();
  // Reads one game-box configuration document into the class-wide fields.
  static void readGbConfig(const std::optional<std::string>& cfgString);
  // The value of `tag` in the configuration in use, as text; none when absent or none loaded.
  static std::optional<std::string> getGBConfigString(const std::string& tag);

  // --- remote configuration update (started by the game, never by the SDK) ---

  // A waiting routine: asks the configuration server for the game-box configuration; a document
  // that differs from the stored "gbconfig" is applied, stored and handed to the host. Then runs
  // the ad manager's update with the channel in use at that point.
  static engine::Routine updateRemoteConfig();
  static bool ifDebug() { return state().m_ifDebug; }
  static bool ifLocal() { return state().m_ifLocal; }
  static std::optional<std::string> channel() { return state().m_channel; }
  static bool isUnityMode() { return state().m_isUnityMode; }
  static void isUnityMode(bool value) { state().m_isUnityMode = value; }

  // --- placement operations ---

  // True when the placement exists and has an ad ready.
  static bool isLoadAdvertment(const std::string& placementname);
  // The placement's load result; false for an unknown name. Without a listener, the first
  // AdvertListener component of `gameObject` (if any) is used.
  static bool loadAdvertment(const std::string& placementname, engine::GameObject* gameObject,
                             AdvertListener* listener);
  // The placement's show result; false for an unknown name. Listener as for loadAdvertment.
  static bool showAdvertment(const std::string& placementname, engine::GameObject* gameObject,
                             AdvertListener* listener);
  // The placement's close result; false for an unknown name.
  static bool closeAdvertment(const std::string& placementname);
  // Shows when an ad is ready (reporting "ADSHOW_<placement>_show"), else loads (reporting
  // "ADSHOW_<placement>_load"); true only when an ad was ready and shown.
  static bool showOrLoadAdvertment(const std::string& placement, engine::GameObject* gameObject,
                                   AdvertListener* listener);
  // True when already loaded; otherwise starts a load and answers false.
  static bool loadAdvertmentIfNot(const std::string& placement, engine::GameObject* gameObject,
                                  AdvertListener* listener);
  // The paced level-end show (lowest level, level interval, cooling time); true when shown.
  static bool showOrLoadAdvertmentByParam(const std::string& placement, engine::GameObject* gameObject,
                                          int32_t level);

  // --- level hooks ---

  // Records the start time, loads "levelend_it" if needed, reports the level entry.
  static void levelStart(engine::GameObject* gameObject, const std::optional<std::string>& level,
                         int32_t levelNum, const std::optional<std::string>& user_level);
  // Reports the win and, with ifShowAd, gives the level-end interstitial its paced chance.
  static void levelSuccess(engine::GameObject* gameObject, std::optional<std::string> level, int32_t levelNum,
                           std::optional<std::string> duration, const std::optional<std::string>& user_level,
                           bool ifShowAd);
  // Reports the loss and, with ifShowAd, gives the level-end interstitial its paced chance.
  static void levelFailure(engine::GameObject* gameObject, std::optional<std::string> level, int32_t levelNum,
                           std::optional<std::string> duration, const std::optional<std::string>& user_level,
                           bool ifShowAd);

  // --- advert parameters and pacing ---

  // Builds the advert parameter table once ("advertparam..." keys of the configuration).
  static void readAdvertParam();
  // A parameter as an integer; 0 when absent, and 0 with an error line when not a decimal integer.
  static int32_t getAdvertIntParam(const std::string& paramName);
  static int32_t getAdvertParamLowestLevel(const std::string& placement);
  static int32_t getAdvertParamLevelInterval(const std::string& placement);
  static int32_t getAdvertParamLevelCoolingTime(const std::string& placement);
  // True when the placement's cooling time since its last show has passed (or none is set).
  static bool ifAdvertShowCooled(const std::string& placement);
  // Records now as the placement's last show time (only for placements checked since launch).
  static void setAdvertShowCoolingTime(const std::string& placement);
  // Milliseconds since levelStart for that level text, as decimal text; "0" when never started.
  static std::string getLevelDuration(const std::string& level);
  // The text before the first "|" (the whole text when there is none); none for none.
  static std::optional<std::string> getPlacementByCallbackParam(const std::optional<std::string>& param);
  // Splits "placement|number": `placement` gets the first part; answers the number, -1 without a
  // second part, 0 (with an error line) when it is not a decimal integer.
  static int32_t parseAdvertParam(const std::optional<std::string>& param,
                                  std::optional<std::string>& placement);

  // --- share, feedback mail and quit (handed to the host) ---

  // Logs the subject and body, then asks the host to share them.
  static void shareString(const std::optional<std::string>& shareSubject,
                          const std::optional<std::string>& shareBody);
  // Logs the subject and body (not the address), then asks the host to open a mail to `address`.
  static void mailString(const std::optional<std::string>& address, const std::optional<std::string>& subject,
                         const std::optional<std::string>& body);
  // Asks the host to quit; `gameObject` names the asking scene object. No log line.
  static void CallQuit(const std::optional<std::string>& gameObject);

  // --- host class ---

  // The handle to the host class, made from javaClassName on the first call.
  static const KEMBHostBridge& GetAndroidJavaClass();
  // Tells the host the launch count (offered to the game).
  static void setAppRunCount(int32_t appRunCount);

  // --- class-wide state ---

  // Everything the facade remembers (KEMBManagerState), held by the SDK runtime in force
  // (KEMBRuntime); a fresh start is a fresh runtime.
  static KEMBManagerState& state();
};

}  // namespace Kemb
