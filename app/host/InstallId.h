// The install id: a random UUID (version 4) kept in the preference store under
// "analytics_install_id", made at the first need and never derived from the machine. With the
// per-install sequence of the analytics store it keys every event the collector receives.
#pragma once

#include <string>

namespace engine {
class PreferenceStore;
}

namespace app {

inline constexpr const char* kInstallIdKey = "analytics_install_id";

// A fresh random UUID v4 ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower-case hex).
std::string NewInstallId();
// Whether `id` has that form.
bool IsInstallId(const std::string& id);
// The stored install id; a missing or malformed one is replaced by a fresh one, stored.
std::string InstallId(engine::PreferenceStore& prefs);

}  // namespace app
