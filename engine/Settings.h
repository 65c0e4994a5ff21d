// Settings of the build (assets/settings.json), each overridable on the command line:
// application identifier and version, configuration server address, feedback address, rate-us,
// more-games and privacy addresses, share subject and text.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace engine {

class Settings {
 public:
  Settings() = default;
  // Reads a flat JSON object of texts. On a missing file or bad JSON, `error` names the file and
  // the fault and the settings stay empty.
  static Settings Load(const std::filesystem::path& file, std::string* error = nullptr);

  std::string get(const std::string& key, const std::string& fallback = "") const;
  std::optional<std::string> find(const std::string& key) const;
  void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace engine
