// Device facts: language from the locale and a per-installation identifier.
#include "engine/Device.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/Log.h"

namespace engine {

Device::Device(std::filesystem::path dataDir, std::optional<SystemLanguage> language)
    : dataDir_(std::move(dataDir)), override_(language) {}

std::optional<SystemLanguage> Device::ParseLanguage(const std::string& text) {
  std::string t;
  for (char c : text)
    t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t.rfind("zh_tw", 0) == 0 || t.rfind("zh-tw", 0) == 0 || t.rfind("zh_hk", 0) == 0 ||
      t.rfind("zh-hant", 0) == 0)
    return SystemLanguage::ChineseTraditional;
  if (t.rfind("zh_cn", 0) == 0 || t.rfind("zh-cn", 0) == 0 || t.rfind("zh-hans", 0) == 0)
    return SystemLanguage::ChineseSimplified;
  if (t == "zh" || t.rfind("zh_", 0) == 0 || t.rfind("zh-", 0) == 0 || t.rfind("zh.", 0) == 0)
    return SystemLanguage::Chinese;
  if (t == "en" || t.rfind("en_", 0) == 0 || t.rfind("en-", 0) == 0 || t.rfind("en.", 0) == 0)
    return SystemLanguage::English;
  return std::nullopt;
}

SystemLanguage Device::systemLanguage() const {
  if (override_)
    return *override_;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v)
      continue;
    std::string s(v);
    if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0)
      return SystemLanguage::English;
    return ParseLanguage(s).value_or(SystemLanguage::Unknown);
  }
  return SystemLanguage::English;
}

std::string Device::deviceUniqueIdentifier() const {
  if (!id_.empty())
    return id_;
  std::filesystem::path file = dataDir_ / "device-id";
  {
    std::ifstream in(file);
    std::string line;
    if (in && std::getline(in, line) && line.size() == 32 &&
        line.find_first_not_of("0123456789abcdef") == std::string::npos) {
      id_ = line;
      return id_;
    }
  }
  std::random_device rd;
  std::ostringstream hex;
  for (int i = 0; i < 4; ++i) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", rd());
    hex << buf;
  }
  id_ = hex.str();
  // Written whole to a temporary file and renamed, so a crash never leaves half an id.
  std::error_code ec;
  std::filesystem::create_directories(dataDir_, ec);
  std::filesystem::path tmp = dataDir_ / "device-id.tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << id_ << "\n";
    if (!out)
      Log::get().warning("The device identifier could not be stored in " + file.string());
  }
  std::filesystem::rename(tmp, file, ec);
  return id_;
}

}  // namespace engine
