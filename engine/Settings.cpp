// Build settings read from a flat JSON object of texts.
#include "engine/Settings.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/TextEscape.h"

namespace engine {

// Loads settings as texts and turns them into numbers only when asked. Loading is all or nothing:
// one value that is not a text discards the pairs already copied. The number readers share one
// path: find the text, parse it strictly, check the range, and on refusal log the reason and
// answer the fallback, which is not itself checked against the range.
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
  // Clears what an earlier failed load may have left in the caller's string.
  if (error)
    error->clear();
  return s;
}

std::string Settings::get(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  // A key stored with an empty text answers that empty text, not the fallback.
  return it == values_.end() ? fallback : it->second;
}

std::optional<std::string> Settings::find(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end())
    return std::nullopt;
  return it->second;
}

namespace {

// Used for messages only: default stream precision keeps six digits, so 1234567 shows as
// 1.23457e+06.
std::string Shown(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// The whole text as a finite number, or none ("", "12abc", " 1", "inf", "nan", "0x10" are none).
std::optional<double> ParseNumber(const std::string& text) {
  // The allowed characters keep out forms strtod itself would take: leading blanks, hex, "inf" and
  // "nan".
  if (text.empty() || text.size() > 64 || text.find_first_not_of("+-.0123456789eE") != std::string::npos)
    return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Catches what the character test lets through: "1-2" stops strtod after the 1, and "1e999"
  // overflows to infinity.
  if (end != text.c_str() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

void Refuse(const std::string& key, const std::string& text, const std::string& wanted,
            const std::string& used) {
  // Truncated before escaping, so the cut cannot split an escape sequence.
  Log::get().error("setting " + key + ": \"" + EscapeControls(JsonReader::Truncate(text, 80)) + "\" is not " +
                   wanted + "; using " + used);
}

}  // namespace

double Settings::number(const std::string& key, double fallback, double min, double max) const {
  const auto text = find(key);
  if (!text)
    return fallback;
  const auto v = ParseNumber(*text);
  if (!v || *v < min || *v > max) {
    Refuse(key, *text, "a number from " + Shown(min) + " to " + Shown(max), Shown(fallback));
    return fallback;
  }
  return *v;
}

int64_t Settings::count(const std::string& key, int64_t fallback, int64_t min, int64_t max) const {
  const auto text = find(key);
  if (!text)
    return fallback;
  const auto v = ParseNumber(*text);
  // Compares the value, not its spelling: "3.0" and "1e3" pass as whole, while "2.5" differs from
  // its floor 2 and is refused.
  if (!v || *v != std::floor(*v) || *v < static_cast<double>(min) || *v > static_cast<double>(max)) {
    Refuse(key, *text, "a whole number from " + std::to_string(min) + " to " + std::to_string(max),
           std::to_string(fallback));
    return fallback;
  }
  return static_cast<int64_t>(*v);
}

}  // namespace engine
