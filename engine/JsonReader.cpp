// JsonReader: bounded JSON parsing. The parser runs over a SAX builder of our own so that the
// depth limit is enforced as each array or object opens, before anything below it is built, and
// every parser complaint (syntax, number overflow, bad UTF-8) arrives as a position and a message
// rather than as an exception.
#include "engine/JsonReader.h"

#include <vector>

#include "engine/TextFile.h"

namespace engine {

using json = nlohmann::json;

namespace {

std::string ErrorText(const std::string& source, std::optional<std::size_t> position,
                      const std::string& reason) {
  std::string out = source + ": ";
  if (position)
    out += "at byte " + std::to_string(*position) + ": ";
  return out + reason;
}

// The library's message without its "[json.exception.x.n] " tag.
std::string LibraryReason(const json::exception& e) {
  std::string what = e.what();
  auto pos = what.find("] ");
  return pos == std::string::npos ? what : what.substr(pos + 2);
}

// Builds the value, refusing to open a container beyond the depth limit.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(std::size_t maxDepth) : maxDepth_(maxDepth) {}

  bool null() { return add(json(nullptr)); }
  bool boolean(bool v) { return add(json(v)); }
  bool number_integer(json::number_integer_t v) { return add(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return add(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return add(json(v)); }
  bool string(json::string_t& v) { return add(json(std::move(v))); }
  bool binary(json::binary_t& v) { return add(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool key(json::string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&, const json::exception& e) {
    errorPosition_ = position;
    // Ids 4xx are the library's out-of-range family (a number such as 1e309).
    errorReason_ =
        (e.id >= 400 && e.id < 500 ? "number out of range: " : "not valid JSON: ") + LibraryReason(e);
    return false;
  }

  json& result() { return root_; }
  bool depthExceeded() const { return depthExceeded_; }
  std::optional<std::size_t> errorPosition() const { return errorPosition_; }
  const std::string& errorReason() const { return errorReason_; }

 private:
  json* place(json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    json& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }
  bool add(json&& v) {
    place(std::move(v));
    return true;
  }
  bool open(json&& container) {
    if (stack_.size() >= maxDepth_) {
      depthExceeded_ = true;
      return false;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::size_t maxDepth_;
  json root_;
  std::vector<json*> stack_;
  json::string_t key_;
  bool depthExceeded_ = false;
  std::optional<std::size_t> errorPosition_;
  std::string errorReason_;
};

// The position (counted from 1, as the parser counts) of the bracket that opens nesting level
// maxDepth + 1 (strings skipped).
std::optional<std::size_t> FindTooDeep(std::string_view text, std::size_t maxDepth) {
  std::size_t depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth)
        return i + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

JsonReadError::JsonReadError(std::string source, std::optional<std::size_t> position, std::string reason)
    : std::runtime_error(ErrorText(source, position, reason)),
      source_(std::move(source)),
      position_(position),
      reason_(std::move(reason)) {}

json JsonReader::Parse(std::string_view text, std::string_view source, const JsonLimits& limits) {
  std::string src(source);
  text = TextFile::StripBom(text);
  if (text.size() > limits.maxBytes)
    throw JsonReadError(src, std::nullopt,
                        "is " + std::to_string(text.size()) + " bytes, more than the limit of " +
                            std::to_string(limits.maxBytes));
  BoundedBuilder builder(limits.maxDepth);
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  } catch (const json::exception& e) {  // the parser reports through the builder; this is a backstop
    throw JsonReadError(src, std::nullopt, LibraryReason(e));
  } catch (const std::bad_alloc&) {
    throw JsonReadError(src, std::nullopt, "out of memory while reading the document");
  }
  if (builder.depthExceeded())
    throw JsonReadError(src, FindTooDeep(text, limits.maxDepth),
                        "nesting deeper than " + std::to_string(limits.maxDepth) + " levels");
  if (!ok)
    throw JsonReadError(src, builder.errorPosition(),
                        builder.errorReason().empty() ? "not valid JSON" : builder.errorReason());
  return std::move(builder.result());
}

json JsonReader::ParseObject(std::string_view text, std::string_view source, const JsonLimits& limits) {
  json doc = Parse(text, source, limits);
  if (!doc.is_object())
    throw JsonReadError(std::string(source), std::nullopt,
                        std::string("the document must be a JSON object, not ") + doc.type_name());
  return doc;
}

json JsonReader::ReadFile(const std::filesystem::path& file, const JsonLimits& limits) {
  std::string why;
  std::optional<std::string> text = TextFile::Read(file, limits.maxBytes, &why);
  if (!text)
    throw JsonReadError(file.string(), std::nullopt, why);
  return Parse(*text, file.string(), limits);
}

std::string JsonReader::Truncate(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes)
    return std::string(text);
  std::size_t cut = maxBytes;
  // Step back over UTF-8 continuation bytes so a character is never split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string JsonReader::Summary(const json& value, std::size_t maxBytes) {
  return Truncate(value.dump(-1, ' ', false, json::error_handler_t::replace), maxBytes);
}

}  // namespace engine
