// What every fuzz target runs on: one platform for the process over a scratch data folder and a
// scratch copy of the repository's assets (so a target may replace a shipped file), a log that
// keeps nothing (lines are built but dropped, stderr stays free for sanitizer reports), a fixed
// wall clock, and a fresh SDK runtime (facade state, ad manager, simulated ad networks, string
// table) whenever a target starts a launch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sdk/KEMBRuntime.h"

namespace fuzzsupport {

class FuzzPlatform {
 public:
  // The process's fuzz platform, installed on the first call.
  static FuzzPlatform& get();

  const std::filesystem::path& dataDir() const { return data_; }
  const std::filesystem::path& assetsDir() const { return assets_; }

  // The SDK as at the start of a launch: the SDK runtime ends and a fresh one begins (no facade
  // state, no ad manager, ad clients in manual mode with nothing recorded, no localized table).
  void resetSdk();
  // Closes the platform and opens it again on the same folders (the next launch of the program),
  // with a fresh SDK runtime.
  void restart();
  // Removes every stored preference by starting over on an empty data folder, with a fresh SDK
  // runtime.
  void clearData();
  // Writes `text` to `file`, replacing it.
  static void writeFile(const std::filesystem::path& file, std::string_view text);

 private:
  FuzzPlatform();
  void install();

  std::filesystem::path root_;
  std::filesystem::path data_;
  std::filesystem::path assets_;
  // Made after the platform is installed, ended before it is closed.
  std::optional<Kemb::KEMBRuntime::Scope> sdk_;
};

// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at its first NUL byte (JSON and the string files never hold one): the text
// before it and the text after it (empty when there is none).
std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view text);

}  // namespace fuzzsupport
