// Fuzz target: a game-box configuration document as the stored copy a launch reads, then the
// document read on its own, with everything start-up and the first level win take from it
// (channel choice, flags, the advert parameters, the values the game asks for).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzPlatform.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"

using Kemb::KEMBManager;

namespace {

void UseDocument() {
  KEMBManager::readAdvertParam();
  for (const char* placement : {KEMBManager::AD_LEVELEND_INTERTISITIAL, "levelend_rv"}) {
    KEMBManager::getAdvertParamLowestLevel(placement);
    KEMBManager::getAdvertParamLevelInterval(placement);
    KEMBManager::ifAdvertShowCooled(placement);
    KEMBManager::showOrLoadAdvertmentByParam(placement, nullptr, 3);
  }
  for (const char* key : {"appname", "channel", "base_application_id", "debug"})
    KEMBManager::getGBConfigString(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& platform = fuzzsupport::FuzzPlatform::get();
  const std::string text(fuzzsupport::AsText(data, size));

  // A launch that finds the document stored by an earlier update.
  platform.resetSdk();
  Kemb::KEMBUtil::setPreferenceString(Kemb::KEMBUtil::PREFERENCE_TAG_GBCONFIG, text);
  KEMBManager::init();
  UseDocument();

  // The document read directly (as the update does with a server answer).
  platform.resetSdk();
  KEMBManager::readGbConfig(text);
  UseDocument();
  return 0;
}
