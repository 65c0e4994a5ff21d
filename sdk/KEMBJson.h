// KEMBJson: the SDK's small JSON reader helpers over nlohmann-json. Parse a document into an
// object (through the engine's bounded reader: size, depth and number limits), look a member up,
// and convert a member to text, 32-bit integer or boolean; a required member that is missing or
// cannot be converted fails with KEMBJsonError naming the member.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Kemb {

// A required JSON member was missing or of a type that does not convert.
class KEMBJsonError : public std::runtime_error {
 public:
  KEMBJsonError(std::string member, const std::string& message)
      : std::runtime_error(message), member_(std::move(member)) {}
  // The key of the member at fault (empty for the document itself).
  const std::string& member() const { return member_; }

 private:
  std::string member_;
};

class KEMBJson {
 public:
  KEMBJson() = delete;

  // Parses text that must hold a JSON object within the reader's limits; throws KEMBJsonError
  // (whose message names `source` and the byte at fault) otherwise.
  static nlohmann::json parseObject(std::string_view text, std::string_view source = "document");
  // Parses text into an object; none when it cannot be read as one, with the reason (naming
  // `source`) in `*why` when given.
  static std::optional<nlohmann::json> tryParseObject(std::string_view text,
                                                      std::string_view source = "document",
                                                      std::string* why = nullptr);

  // The member `key` of an object, or nullptr when absent (or `obj` is not an object).
  static const nlohmann::json* member(const nlohmann::json& obj, std::string_view key);

  // Text form of a value: a string's characters, a number's decimal text, "true"/"false" for a
  // boolean, the JSON text of an object or array; none for null or nullptr.
  static std::optional<std::string> toText(const nlohmann::json* value);
  // The text value of a member; none when absent.
  static std::optional<std::string> getText(const nlohmann::json& obj, std::string_view key);

  // A value as a 32-bit integer: integral numbers in range and strings of a signed decimal
  // integer; throws KEMBJsonError (naming `key`) otherwise.
  static int32_t toInt(const nlohmann::json* value, std::string_view key);
  // The required integer member `key`.
  static int32_t getInt(const nlohmann::json& obj, std::string_view key) {
    return toInt(member(obj, key), key);
  }

  // A value as a boolean: JSON true/false and the strings "true"/"false" in any case; throws
  // KEMBJsonError (naming `key`) otherwise.
  static bool toBool(const nlohmann::json* value, std::string_view key);
  // The required boolean member `key`.
  static bool getBool(const nlohmann::json& obj, std::string_view key) {
    return toBool(member(obj, key), key);
  }

  // Reads a signed decimal integer that fills the whole text; none otherwise.
  static std::optional<int32_t> parseDecimalInt(std::string_view text);
};

}  // namespace Kemb
