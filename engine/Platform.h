// The process's platform services, installed once by the program (or a test fixture) and
// reached from anywhere on the main thread through Platform::get().
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Device.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Settings.h"
#include "engine/ShareSheet.h"
#include "engine/WallClock.h"

namespace engine {

struct PlatformConfig {
  std::filesystem::path dataDir;
  std::filesystem::path assetsDir;
  std::optional<SystemLanguage> language;
  Settings settings;
};

class Platform {
 public:
  explicit Platform(PlatformConfig config);
  ~Platform();

  // The installed platform; aborts with a message when none is installed.
  static Platform& get();
  static bool installed();
  // Makes `p` the process's platform (replacing any earlier one); nullptr uninstalls.
  static void install(std::unique_ptr<Platform> p);

  Log& log() { return Log::get(); }
  PreferenceStore& prefs() { return *prefs_; }
  Assets& assets() { return *assets_; }
  Device& device() { return *device_; }
  Application& app() { return *app_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  WallClock& clock() { return *clock_; }
  ShareSheet& share() { return *share_; }
  const Settings& settings() const { return config_.settings; }
  Settings& settings() { return config_.settings; }
  const PlatformConfig& config() const { return config_; }

  void setClock(std::unique_ptr<WallClock> c) { clock_ = std::move(c); }
  void setShareSheet(std::unique_ptr<ShareSheet> s) { share_ = std::move(s); }
  void setApplication(std::unique_ptr<Application> a) { app_ = std::move(a); }

  // $XDG_DATA_HOME/mirrorshot, else ~/.local/share/mirrorshot (a relative XDG_DATA_HOME is
  // ignored, as the XDG rules say).
  static std::filesystem::path DefaultDataDir();
  // Where logs and window state go with the default data folder: $XDG_STATE_HOME/mirrorshot, else
  // ~/.local/state/mirrorshot (a relative XDG_STATE_HOME is ignored).
  static std::filesystem::path DefaultStateDir();

 private:
  PlatformConfig config_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<Assets> assets_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<Application> app_;
  Dispatcher dispatcher_;
  std::unique_ptr<WallClock> clock_;
  std::unique_ptr<ShareSheet> share_;
};

}  // namespace engine
