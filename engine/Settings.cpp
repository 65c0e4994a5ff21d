// Build settings read from a flat JSON object of texts.
#include "engine/Settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

Settings Settings::Load(const std::filesystem::path& file, std::string* error) {
  Settings s;
  auto fail = [&](const std::string& why) {
    if (error)
      *error = file.string() + ": " + why;
    return Settings{};
  };
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    return fail("does not exist");
  if (!std::filesystem::is_regular_file(file, ec))
    return fail("is not a regular file");
  std::ifstream in(file, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  if (!in || in.bad())
    return fail("cannot be read");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(buf.str());
  } catch (const nlohmann::json::parse_error& e) {
    // e.what() carries the line and column; the byte offset helps with one-line documents.
    return fail("is not valid JSON at byte " + std::to_string(e.byte) + " (" + e.what() + ")");
  }
  if (!doc.is_object())
    return fail("must hold a JSON object of texts");
  for (auto& [key, value] : doc.items()) {
    if (!value.is_string())
      return fail("the value of \"" + key + "\" must be a text, not " + value.type_name());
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
