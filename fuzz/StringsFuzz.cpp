// Fuzz target: the two string files. The input is the SDK's file, a NUL byte, then the game's
// file; both replace the shipped ones, the table is built again and texts are looked up (ids of
// the shipped files and the first ids the input itself defines).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzPlatform.h"
#include "sdk/KEMBLocalization.h"

using Kemb::KEMBLocalization;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& platform = fuzzsupport::FuzzPlatform::get();
  const auto [sdkFile, gameFile] = fuzzsupport::SplitAtNul(fuzzsupport::AsText(data, size));
  const auto folder = platform.assetsDir() / "Resources" / "localizations";
  fuzzsupport::FuzzPlatform::writeFile(folder / "kembstring.txt", sdkFile);
  fuzzsupport::FuzzPlatform::writeFile(folder / "string.txt", gameFile);
  KEMBLocalization::reset();

  for (const char* id : {"ok", "menu", "retry", "share", "", "|", "missing id"})
    KEMBLocalization::getString(id);
  // The first few ids as written in the input, before their first bar.
  for (std::string_view file : {sdkFile, gameFile}) {
    for (int line = 0; line < 8 && !file.empty(); ++line) {
      size_t end = file.find('\n');
      std::string_view text = file.substr(0, end);
      KEMBLocalization::getString(std::string(text.substr(0, text.find('|'))));
      if (end == std::string_view::npos)
        break;
      file.remove_prefix(end + 1);
    }
  }
  return 0;
}
