// Build settings read from a flat JSON object of texts.
#include "engine/Settings.h"

#include "engine/JsonReader.h"

namespace engine {

Settings Settings::Load(const std::filesystem::path& file, std::string* error) {
  Settings s;
  auto fail = [&](const std::string& why) {
    if (error)
      *error = file.string() + ": " + why;
    return Settings{};
  };
  nlohmann::json doc;
  try {
    doc = JsonReader::ReadFile(file);
  } catch (const JsonReadError& e) {
    if (error)
      *error = e.what();
    return Settings{};
  }
  if (!doc.is_object())
    return fail("must hold a JSON object of texts");
  for (auto& [key, value] : doc.items()) {
    if (!value.is_string())
      return fail("the value of \"" + JsonReader::Truncate(key) + "\" must be a text, not " +
                  value.type_name());
    s.values_[key] = value.get<std::string>();
  }
  if (error)
    error->clear();
  return s;
}

std::string Settings::get(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

std::optional<std::string> Settings::find(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end())
    return std::nullopt;
  return it->second;
}

}  // namespace engine
