// Files shipped with the game: text resources by path without extension (under Resources/) and
// the streaming-assets folder (StreamingAssets/) read directly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Assets {
 public:
  explicit Assets(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  // The text of Resources/<name>.<ext> for the first of .txt, .json, .bytes that exists; none
  // when no such file exists or it cannot be read (larger than 8 MB, unreadable). `why`, when
  // given, says what was wrong (also for an empty file), or "" when the text is usable.
  std::optional<std::string> loadTextResource(std::string_view name, std::string* why = nullptr) const;
  // The streaming-assets folder as a path text (no trailing slash).
  std::string streamingAssetsPath() const;
  // The whole file as text (a leading byte-order mark dropped, at most TextFile's default limit);
  // none when it is missing, unreadable or too large (never throws).
  static std::optional<std::string> readFile(const std::filesystem::path& file);

  // Finds the assets folder: an explicit path (made absolute), else share/mirrorshot beside the
  // executable's folder (<prefix>/bin/mirrorshot finds <prefix>/share/mirrorshot, in any prefix;
  // a build tree links <build>/share/mirrorshot to the repository's assets). Empty when it holds
  // no settings.json.
  static std::filesystem::path Locate(const std::optional<std::filesystem::path>& explicitPath);
  // The same for an executable at `exe`.
  static std::filesystem::path LocateFrom(const std::filesystem::path& exe);
  // Where LocateFrom looks for an executable at `exe`.
  static std::filesystem::path InstalledPath(const std::filesystem::path& exe);

 private:
  std::filesystem::path root_;
};

}  // namespace engine
