// Shipped files: text resources and the streaming-assets folder.
#include "engine/Assets.h"

#include <unistd.h>

#include "engine/TextFile.h"

#ifndef MS_INSTALL_PREFIX
#define MS_INSTALL_PREFIX "/usr/local"
#endif

namespace engine {

Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::string> Assets::loadTextResource(std::string_view name) const {
  for (const char* ext : {".txt", ".json", ".bytes"}) {
    std::filesystem::path p = root_ / "Resources" / (std::string(name) + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec))
      return readFile(p);
  }
  return std::nullopt;
}

std::string Assets::streamingAssetsPath() const {
  return (root_ / "StreamingAssets").string();
}

std::optional<std::string> Assets::readFile(const std::filesystem::path& file) {
  return TextFile::Read(file);
}

std::filesystem::path Assets::Locate(const std::optional<std::filesystem::path>& explicitPath) {
  std::error_code ec;
  if (explicitPath)
    return std::filesystem::absolute(*explicitPath, ec);
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The build tree keeps the executable a few folders below the repository's assets.
    for (auto dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (std::filesystem::is_regular_file(dir / "assets" / "settings.json", ec))
        return dir / "assets";
      if (dir == dir.parent_path())
        break;
    }
  }
  std::filesystem::path installed =
      std::filesystem::path(MS_INSTALL_PREFIX) / "share" / "mirrorshot" / "assets";
  if (std::filesystem::is_regular_file(installed / "settings.json", ec))
    return installed;
  return {};
}

}  // namespace engine
