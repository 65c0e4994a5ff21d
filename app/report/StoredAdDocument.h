// The ad configuration document a data folder's game used: its stored copy (the one a remote
// refresh kept, which wins over the shipped file at launch), read from the folder's preference
// store without writing anything, or else the shipped one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct AdDocumentChoice {
  std::optional<std::string> text;  // none when neither could be read
  std::string origin;               // "stored copy in <prefs file>" or the shipped file's path
  std::string error;                // why nothing could be read
};

// The stored "adconfig" of the data folder's preference store, or none (no store, no copy, a copy
// over 1 MB, or a store that cannot be read; `why` says which when it is not just absent).
std::optional<std::string> ReadStoredAdConfig(const std::filesystem::path& dataDir, std::string* why);
// The same for any text or integer preference of the data folder (read-only commands run on a
// scratch store, so they read the player's this way).
std::optional<std::string> ReadStoredText(const std::filesystem::path& dataDir, const std::string& key,
                                          std::string* why);
std::optional<int32_t> ReadStoredInt(const std::filesystem::path& dataDir, const std::string& key,
                                     std::string* why);
// The stored copy when there is one, else the shipped file `shipped`.
AdDocumentChoice ChooseAdDocument(const std::filesystem::path& dataDir, const std::filesystem::path& shipped);

}  // namespace app
