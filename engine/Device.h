// Facts about the device: its language and a stable identifier for this installation.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

enum class SystemLanguage { English, Chinese, ChineseSimplified, ChineseTraditional, Unknown };

class Device {
 public:
  // `dataDir` holds the installation's identifier file; `language` overrides the locale.
  Device(std::filesystem::path dataDir, std::optional<SystemLanguage> language = std::nullopt);

  // From the override, else LC_ALL / LC_MESSAGES / LANG ("zh_CN..." Chinese, "en..." English).
  SystemLanguage systemLanguage() const;
  void setLanguage(std::optional<SystemLanguage> l) { override_ = l; }
  // A random identifier made on first use and kept in the data folder; it reveals nothing of the
  // machine (no machine id, no MAC address).
  std::string deviceUniqueIdentifier() const;

  // Parses "en" / "zh" (and locale names); none for anything else.
  static std::optional<SystemLanguage> ParseLanguage(const std::string& text);

 private:
  std::filesystem::path dataDir_;
  std::optional<SystemLanguage> override_;
  mutable std::string id_;
};

}  // namespace engine
