// Fuzz target: an ad configuration document applied to a fresh ad manager as the stored copy a
// launch reads, then applied once more as a downloaded one; every placement it built is asked
// what the game asks (loaded, load, show, close) and the permissions are listed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzPlatform.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConfigError.h"
#include "sdk/advertisement/AdvertManager.h"

using Kemb::AdvertManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& platform = fuzzsupport::FuzzPlatform::get();
  const std::string text(fuzzsupport::AsText(data, size));
  platform.resetSdk();
  Kemb::KEMBUtil::setPreferenceString(Kemb::KEMBUtil::PREFERENCE_TAG_ADCONFIG, text);

  AdvertManager* manager = nullptr;
  try {
    manager = AdvertManager::getInstance("Mirrorshot", "fuzz", true);
  } catch (const Kemb::AdvertConfigError&) {
    manager = AdvertManager::Instance();  // what was applied before the fault stays
  }
  if (!manager)
    return 0;
  try {
    manager->libInitByJConfigText(text);
  } catch (const Kemb::AdvertConfigError&) {
  }

  std::vector<std::string> permissions;
  for (const char* source : {AdvertManager::ADSOURCE_ADMOB, AdvertManager::ADSOURCE_TOPON,
                             AdvertManager::ADSOURCE_UNITY, "other"}) {
    manager->getAppId(source);
    manager->getNeededPermissionByAdSource(source, permissions);
  }
  manager->MinValidLaunchtime();
  std::vector<std::string> names;
  for (const auto& [name, placement] : manager->placementList())
    names.push_back(name);
  for (const std::string& name : names) {
    Kemb::AdvertPlacement* placement = manager->getPlacement(name);
    if (!placement)
      continue;
    placement->isLoaded();
    placement->load(nullptr, nullptr);
    placement->show(nullptr, nullptr);
    placement->close();
  }
  manager->closeSplash();
  manager->CloseSetupBanner();
  return 0;
}
