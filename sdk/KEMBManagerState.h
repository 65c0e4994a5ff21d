// KEMBManagerState: everything the SDK facade KEMBManager remembers for a run, with the values it
// has after class construction. Owned by the SDK runtime (KEMBRuntime), which also owns the ad
// manager that m_adManager points at and clears it before the manager goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Kemb {

class AdvertManager;

struct KEMBManagerState {
  // Most levels whose start time is kept (the oldest start goes first).
  static constexpr std::size_t kMaxLevelStarts = 64;

  AdvertManager* m_adManager = nullptr;       // set by init
  std::optional<std::string> m_appname = "";  // "appname" of the configuration
  std::optional<std::string> m_appdesc = "";  // "appdesc"
  std::optional<std::string> m_channel = "";  // "channel"
  bool m_ifDebug = false;                     // "debug"
  bool m_ifLocal = false;                     // "uselocal"
  bool m_ifInit = false;                      // true once init has completed
  std::optional<nlohmann::json> m_gbcfgJson;  // the configuration document in use
  bool m_isUnityMode = false;                 // flag for the game; not consulted

  // Level-end pacing, in memory only.
  std::optional<std::map<std::string, std::string>> m_advertParam;         // "advertparam..." keys
  std::optional<std::map<std::string, int64_t>> m_advertCoolingTimeTable;  // last show, ticks
  std::optional<std::map<std::string, int64_t>> m_levelTimeDic;            // levelStart time, ticks
  int32_t m_levelNum = 0;                                                  // levelNum of the last levelStart
};

}  // namespace Kemb
