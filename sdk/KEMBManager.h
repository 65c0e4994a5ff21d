// KEMBManager: the SDK's static facade for the game. Start-up and the game-box configuration,
// placement operations by name, level hooks with level-end ad pacing, the remote configuration
// update, and the share, feedback-mail and quit requests handed to the host.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/KEMBHostBridge.h"

namespace Kemb {

class AdvertManager;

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

  // --- class-wide state (values after class construction) ---

  static inline AdvertManager* m_adManager = nullptr;       // set by init
  static inline std::optional<std::string> m_appname = "";  // "appname" of the configuration
  static inline std::optional<std::string> m_appdesc = "";  // "appdesc"
  static inline std::optional<std::string> m_channel = "";  // "channel"
  static inline bool m_ifDebug = false;                     // "debug"
  static inline bool m_ifLocal = false;                     // "uselocal"
  static inline bool m_ifInit = false;                      // true once init has completed
  static inline std::optional<nlohmann::json> m_gbcfgJson;  // the configuration document in use
  static inline bool m_isUnityMode = false;                 // flag for the game; not consulted

  // Level-end pacing, in memory only.
  static inline std::optional<std::map<std::string, std::string>> m_advertParam;  // "advertparam..." keys
  static inline std::optional<std::map<std::string, int64_t>> m_advertCoolingTimeTable;  // last show, ticks
  static inline std::optional<std::map<std::string, int64_t>> m_levelTimeDic;  // levelStart time, ticks
  static inline int32_t m_levelNum = 0;  // levelNum of the last levelStart
};

}  // namespace Kemb
