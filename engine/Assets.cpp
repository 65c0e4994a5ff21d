// Shipped files: text resources and the streaming-assets folder.
#include "engine/Assets.h"

#include "engine/TextFile.h"

namespace engine {

// Finds the folder of shipped files and reads text from it. The static Locate functions work out a
// root, and an object built on a root uses it unchecked for resource and streaming paths. A
// missing file or folder comes back as an empty value.
Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::string> Assets::loadTextResource(std::string_view name, std::string* why) const {
  for (const char* ext : {".txt", ".json", ".bytes"}) {
    // The extension is appended, not replaced, so "a.b" becomes "a.b.txt".
    std::filesystem::path p = root_ / "Resources" / (std::string(name) + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) {
      std::string reason;
      // The first existing file decides: an unreadable .txt gives none even if a .json is there.
      auto text = TextFile::Read(p, TextFile::kDefaultMaxBytes, &reason);
      if (why)
        *why = text ? (text->empty() ? p.string() + " is empty" : std::string()) : p.string() + " " + reason;
      return text;
    }
  }
  if (why)
    *why = "no " + (root_ / "Resources" / std::string(name)).string() + ".txt, .json or .bytes";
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
  // An explicit path is returned without looking for settings.json.
  if (explicitPath)
    return std::filesystem::absolute(*explicitPath, ec);
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return {};
  return LocateFrom(exe);
}

std::filesystem::path Assets::InstalledPath(const std::filesystem::path& exe) {
  // Drops two path levels: /opt/x/bin/mirrorshot gives /opt/x/share/mirrorshot.
  return (exe.parent_path().parent_path() / "share" / "mirrorshot").lexically_normal();
}

std::filesystem::path Assets::LocateFrom(const std::filesystem::path& exe) {
  std::error_code ec;
  std::filesystem::path dir = InstalledPath(exe);
  if (std::filesystem::is_regular_file(dir / "settings.json", ec))
    return dir;
  return {};
}

}  // namespace engine
