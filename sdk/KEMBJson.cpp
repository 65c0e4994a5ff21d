// KEMBJson: member look-up and typed conversions of JSON values.
#include "sdk/KEMBJson.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/JsonReader.h"

namespace Kemb {

namespace {
// Turns text into JSON objects, and JSON values into text, 32-bit integers or booleans, keeping no
// state between calls. Parsing has two forms over the same engine reader: one rethrows its error
// as KEMBJsonError, the other returns none and hands back the reason. The typed conversions take
// the pointer member() returns, so an absent key arrives as nullptr and is reported as missing.
std::string describe(const nlohmann::json& v) {
  return engine::JsonReader::Summary(v, 40);
}
}  // namespace

nlohmann::json KEMBJson::parseObject(std::string_view text, std::string_view source) {
  try {
    return engine::JsonReader::ParseObject(text, source);
  } catch (const engine::JsonReadError& e) {
    throw KEMBJsonError("", e.what());
  }
}

std::optional<nlohmann::json> KEMBJson::tryParseObject(std::string_view text, std::string_view source,
                                                       std::string* why) {
  try {
    return engine::JsonReader::ParseObject(text, source);
  } catch (const engine::JsonReadError& e) {
    if (why)
      *why = e.what();
    return std::nullopt;
  }
}

const nlohmann::json* KEMBJson::member(const nlohmann::json& obj, std::string_view key) {
  if (!obj.is_object())
    return nullptr;
  auto it = obj.find(key);
  // The pointer refers into obj, so it must not outlive obj or a change that removes the member.
  return it == obj.end() ? nullptr : &*it;
}

std::optional<std::string> KEMBJson::toText(const nlohmann::json* v) {
  if (!v || v->is_null())
    return std::nullopt;
  if (v->is_string())
    return v->get<std::string>();
  if (v->is_boolean())
    return v->get<bool>() ? "true" : "false";
  return v->dump();  // numbers in decimal, objects and arrays as JSON text
}

std::optional<std::string> KEMBJson::getText(const nlohmann::json& obj, std::string_view key) {
  return toText(member(obj, key));
}

std::optional<int32_t> KEMBJson::parseDecimalInt(std::string_view text) {
  // from_chars accepts a minus sign but no plus sign, so one leading plus is dropped first: "+12"
  // gives 12, while "+" alone leaves nothing and gives none.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  if (text.empty())
    return std::nullopt;
  int32_t out = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Both tests are needed: ec reports overflow or a lack of digits, ptr shows leftover characters.
  // "2147483648" fails the first and "12a" the second.
  if (ec != std::errc() || ptr != text.data() + text.size())
    return std::nullopt;
  return out;
}

int32_t KEMBJson::toInt(const nlohmann::json* v, std::string_view key) {
  std::string k(key);
  if (!v)
    throw KEMBJsonError(k, "member \"" + k + "\" is missing");
  if (v->is_number_integer()) {
    // Unsigned values are read as such, because a number above the int64_t range would turn
    // negative if read as signed and could then pass the range test.
    if (v->is_number_unsigned()) {
      auto u = v->get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return static_cast<int32_t>(u);
    } else {
      auto i = v->get<int64_t>();
      if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
        return static_cast<int32_t>(i);
    }
  } else if (v->is_number_float()) {
    double d = v->get<double>();
    // A float converts only when it is whole: 3.0 gives 3, 3.5 goes on to the throw. The range is
    // tested before the cast because casting an out-of-range double is undefined.
    if (std::isfinite(d) && std::trunc(d) == d && d >= std::numeric_limits<int32_t>::min() &&
        d <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(d);
  } else if (v->is_string()) {
    if (auto parsed = parseDecimalInt(v->get_ref<const std::string&>()))
      return *parsed;
  }
  throw KEMBJsonError(k, "member \"" + k + "\" is not a 32-bit integer: " + describe(*v));
}

bool KEMBJson::toBool(const nlohmann::json* v, std::string_view key) {
  std::string k(key);
  if (!v)
    throw KEMBJsonError(k, "member \"" + k + "\" is missing");
  if (v->is_boolean())
    return v->get<bool>();
  if (v->is_string()) {
    std::string s = v->get<std::string>();
    for (char& c : s)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "true")
      return true;
    if (s == "false")
      return false;
  }
  throw KEMBJsonError(k, "member \"" + k + "\" is not a boolean: " + describe(*v));
}

}  // namespace Kemb
