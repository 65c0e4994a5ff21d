// Settings of the build (assets/settings.json), each overridable on the command line:
// application identifier and version, configuration server address, feedback address, rate-us,
// more-games and privacy addresses, share subject and text.
#pragma once

#include <cstdint>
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
  // The setting `key` read as a number from `min` to `max` (durations, rates, counts): absent,
  // `fallback`; a value that is not a finite decimal number in that range (for example "1e11",
  // "inf", "nan", "2s") logs an error naming the key and the value and answers `fallback`.
  double number(const std::string& key, double fallback, double min, double max) const;
  // The same for a whole count: a value with a fraction is refused too.
  int64_t count(const std::string& key, int64_t fallback, int64_t min, int64_t max) const;
  void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace engine
