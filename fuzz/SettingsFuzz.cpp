// Fuzz target: the settings file of the build, read from a file as at start-up; every value is
// then asked for as the program does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Settings.h"
#include "fuzz/FuzzPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& platform = fuzzsupport::FuzzPlatform::get();
  const auto file = platform.dataDir() / "settings.json";
  fuzzsupport::FuzzPlatform::writeFile(file, fuzzsupport::AsText(data, size));
  std::string error;
  const engine::Settings settings = engine::Settings::Load(file, &error);
  for (const auto& [key, value] : settings.values())
    settings.get(key);
  settings.find("config_server");
  return 0;
}
