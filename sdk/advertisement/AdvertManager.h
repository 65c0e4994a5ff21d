// AdvertManager: the one ad manager of a run (held by the SDK runtime, KEMBRuntime). Reads the
// stored or shipped ad configuration, starts each configured ad network and records its app id
// (the vendor table), builds the placements with their controllers, and answers the rest of the
// SDK: a placement by name, a network's app id, the app name and description, ad type names. Also
// the permission query, the start-up placement routines and their close operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "sdk/advertisement/AdvertConfigError.h"
#include "sdk/advertisement/AdvertConstants.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertPlacement.h"

namespace Kemb {

// The constants (ad types, sources, keys) come from AdvertConstants.
class AdvertManager : public AdvertConstants {
 public:
  static constexpr const char* TAG = "AdvertManager";

  // Placement table: name to placement, enumerated in insertion order.
  using PlacementTable = std::vector<std::pair<std::string, std::unique_ptr<AdvertPlacement>>>;

  virtual ~AdvertManager() = default;
  AdvertManager(const AdvertManager&) = delete;
  AdvertManager& operator=(const AdvertManager&) = delete;

  // Creates the singleton (of the SDK runtime in force) on the first call, updates name and
  // description, then reads the stored ("adconfig") or shipped ("adcfg.json") ad configuration and
  // applies it. A malformed document leaves what was applied before the fault in place and throws
  // AdvertConfigError.
  // `channel` is the distribution channel of the game-box configuration, handed to TopOn at start.
  static AdvertManager* getInstance(const std::optional<std::string>& appName,
                                    const std::optional<std::string>& appDesc, bool ifDebug,
                                    const std::optional<std::string>& channel = std::nullopt);
  // The singleton, or none (with an error line) before getInstance.
  static AdvertManager* Instance();
  // The singleton or none, without a log line (tools that only look).
  static AdvertManager* existing();
  // The name of an ad type ("UnknowType" for 4 and unknown values).
  static std::string getAdTtypeString(int32_t adtype);

  // The placement of that name in the table in use, created if new.
  virtual AdvertPlacement* createPlacement(int32_t type, const std::optional<std::string>& position,
                                           int32_t showType, int32_t validLaunchTimes, bool ifShow);
  // The placement of that name in the table in use, or none.
  virtual AdvertPlacement* getPlacement(const std::optional<std::string>& position);
  // The app id recorded for an ad source; none when the source has no vendor entry.
  virtual std::optional<std::string> getAppId(const std::string& source) const;
  virtual std::optional<std::string> AppName() const { return m_appName; }
  virtual std::optional<std::string> AppDesc() const { return m_appDesc; }
  // Appends the Android permissions `source` needs, once the lowest launch gate is reached.
  virtual void getNeededPermissionByAdSource(const std::string& source,
                                             std::vector<std::string>& permissionList);
  // Closes "splash_position"; false when it does not exist.
  virtual bool closeSplash();
  // Closes "setupbanner_position"; false when it does not exist.
  virtual bool CloseSetupBanner();
  // Applies one ad configuration document (also a downloaded one): starts the vendors and builds
  // the placements. True when it was applied completely; false when refused (no document, no
  // vendor or placement list, or a third document). Throws AdvertConfigError at the first fault of
  // a malformed document; what was applied before the fault stays.
  virtual bool libInitByJConfig(const nlohmann::json* config);

  // Parses `text` as a JSON object and applies it with libInitByJConfig; text that is not a JSON
  // object throws AdvertConfigError.
  bool libInitByJConfigText(const std::string& text);

  // --- remote configuration update ---

  // A waiting routine: asks the configuration server for the ad configuration of `channel`;
  // a document that differs from the stored "adconfig" is applied, and stored only when it
  // applied completely. Errors are logged; nothing is stored then.
  engine::Routine updateRemoteConfig(std::optional<std::string> channel);

  // --- start-up placements ---
  // Loads and shows "splash_position"; the current value is the placement's loadAndShow result.
  engine::Routine LoadAndShowSplash(engine::GameObject* gameObject, AdvertListener* listener);
  // Loads and shows "setupbanner_position".
  engine::Routine LoadSetupBanner(engine::GameObject* gameObject, AdvertListener* listener);
  // Loads and shows "setupinterstitial_position".
  engine::Routine LoadSetupInterstitial(engine::GameObject* gameObject, AdvertListener* listener);
  // The lowest launch gate of the placements in use; -1 when there are none.
  int32_t MinValidLaunchtime() const;

  // Read-only views (tools and tests).
  const std::vector<std::pair<std::string, std::optional<std::string>>>& vendorList() const {
    return m_vendorList;
  }
  const PlacementTable& placementList() const { return m_placementList; }
  bool hasBackupPlacementList() const { return m_bkplacementList.has_value(); }
  // The placement table a later document replaced, or null.
  const PlacementTable* backupPlacementList() const {
    return m_bkplacementList ? &*m_bkplacementList : nullptr;
  }
  bool ifDebug() const { return m_ifDebug; }
  // The distribution channel handed to the networks that take one (TopOn) at their next start.
  void setChannel(const std::optional<std::string>& channel) { m_channel = channel; }
  const std::optional<std::string>& channel() const { return m_channel; }
  const std::filesystem::path& localPath() const { return m_localPath; }

 private:
  AdvertManager(const std::optional<std::string>& appName, const std::optional<std::string>& appDesc,
                bool ifDebug);

  void initVendorByAppID(const std::optional<std::string>& source, const std::optional<std::string>& appId,
                         bool notinit);
  void initVendor(const std::string& source,
                  const std::map<std::string, std::map<std::string, std::string>>& param);
  void addNeededPermission(std::vector<std::string>& permissionList, const std::string& permission);
  static int32_t getPlaceTypeByConfig(const std::optional<std::string>& type);
  static int32_t getPlayModelByConfig(const std::optional<std::string>& model);
  void applyPlacements(const nlohmann::json& list);
  // Throws AdvertConfigError at `path` when `text` is unsafe (KEMBConfigSchema::unsafeText with
  // `allowBars`; only control characters when `allowBars` < 0).
  static void refuseUnsafe(const std::string& path, const std::optional<std::string>& text, int allowBars);
  void log(int type, const std::string& msg) const;
  // A line cut at `maxBytes` rather than the usual limit (the lines that carry a document).
  void log(int type, const std::string& msg, std::size_t maxBytes) const;

  std::filesystem::path m_localPath;
  std::optional<std::string> m_appName;
  std::optional<std::string> m_appDesc;
  bool m_ifDebug;
  std::optional<std::string> m_channel;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_vendorList;
  PlacementTable m_placementList;
  // The table in use by name, for look-ups in constant time (documents with thousands of entries).
  std::unordered_map<std::string, AdvertPlacement*> m_placementIndex;
  std::optional<PlacementTable> m_bkplacementList;

  // The singleton itself is held by the SDK runtime in force (KEMBRuntime); this lock guards its
  // creation.
  static inline std::mutex m_instanceLock;
};

}  // namespace Kemb
