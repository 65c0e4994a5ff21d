// Installation and lookup of the process's platform services.
#include "engine/Platform.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds a valid, empty slot.
std::unique_ptr<Platform>& slot() {
  static std::unique_ptr<Platform> p;
  return p;
}
}  // namespace

Platform::Platform(PlatformConfig config) : config_(std::move(config)) {
  // With an error code a failed create does not throw; the preference store then falls back to
  // keeping changes in memory.
  std::error_code ec;
  std::filesystem::create_directories(config_.dataDir, ec);
  prefs_ = std::make_unique<PreferenceStore>(config_.dataDir / "prefs.sqlite");
  assets_ = std::make_unique<Assets>(config_.assetsDir);
  device_ = std::make_unique<Device>(config_.dataDir, config_.language);
  app_ = std::make_unique<Application>(config_.settings.get("application_identifier", "com.mirrorshot.game"),
                                       config_.settings.get("application_version", "1.0.0"), config_.dataDir);
  clock_ = std::make_unique<WallClock>();
  share_ = std::make_unique<ShareSheet>();
}

// Members go in reverse order of declaration, so prefs_ outlives the other services and makes its
// last try at unsaved changes then.
Platform::~Platform() = default;

Platform& Platform::get() {
  if (!slot()) {
    std::fputs("mirrorshot: no platform installed\n", stderr);
    std::abort();
  }
  return *slot();
}

bool Platform::installed() {
  return static_cast<bool>(slot());
}

void Platform::install(std::unique_ptr<Platform> p) {
  // Emptying the slot first means installed() is false while the old platform is destroyed; plain
  // move assignment would already show the new one.
  slot().reset();
  slot() = std::move(p);
}

namespace {
// $VAR/mirrorshot when VAR holds an absolute path (the XDG rules say a relative one is ignored),
// else ~/<fallback>/mirrorshot.
std::filesystem::path XdgFolder(const char* var, const char* fallback) {
  // An empty variable counts as unset.
  if (const char* xdg = std::getenv(var); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "mirrorshot";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / fallback / "mirrorshot";
  // Without a usable HOME, fallback is ignored, so data and state share one folder.
  return std::filesystem::current_path() / ".mirrorshot";
}
}  // namespace

std::filesystem::path Platform::DefaultDataDir() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path Platform::DefaultStateDir() {
  return XdgFolder("XDG_STATE_HOME", ".local/state");
}

}  // namespace engine
