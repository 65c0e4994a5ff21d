// JsonReader: the one way a JSON document enters the program (files, server bodies, stored
// copies). It refuses input larger than a size limit, nesting deeper than a depth limit, numbers
// out of range and ill-formed UTF-8, before any value is built, and reports every refusal as a
// JsonReadError naming the source and the byte position. It never lets a library exception out.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Limits applied to one document.
struct JsonLimits {
  // Largest document in bytes (after a leading byte-order mark is dropped).
  std::size_t maxBytes = 1024 * 1024;
  // Deepest nesting of arrays and objects; the top-level value is depth 1.
  std::size_t maxDepth = 64;
};

// A document that could not be read: what it is (`source`: a file path or a short name such as
// "server answer"), where (`position`: the byte at fault counted from 1, none when it is about the
// whole document)
// and why. what() is "<source>: <reason>" or "<source>: at byte <n>: <reason>".
class JsonReadError : public std::runtime_error {
 public:
  JsonReadError(std::string source, std::optional<std::size_t> position, std::string reason);
  const std::string& source() const { return source_; }
  std::optional<std::size_t> position() const { return position_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string source_;
  std::optional<std::size_t> position_;
  std::string reason_;
};

class JsonReader {
 public:
  JsonReader() = delete;

  // Parses one JSON value within the limits (a leading byte-order mark is skipped); throws
  // JsonReadError naming `source` otherwise.
  static nlohmann::json Parse(std::string_view text, std::string_view source, const JsonLimits& limits = {});
  // Parses like Parse and also requires an object at the top.
  static nlohmann::json ParseObject(std::string_view text, std::string_view source,
                                    const JsonLimits& limits = {});
  // Reads a file through TextFile (at most limits.maxBytes) and parses it; the source named is
  // the path.
  static nlohmann::json ReadFile(const std::filesystem::path& file, const JsonLimits& limits = {});

  // At most `maxBytes` of the text, cut on a UTF-8 character boundary, with "..." and the full
  // size appended when it was cut. For echoing keys and values from outside input in messages.
  static std::string Truncate(std::string_view text, std::size_t maxBytes = 80);
  // The compact JSON text of a value, cut like Truncate: for logging documents.
  static std::string Summary(const nlohmann::json& value, std::size_t maxBytes = 200);
};

}  // namespace engine
