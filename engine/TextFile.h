// TextFile: bounded reading of the text files the program reads (settings, boards, string files,
// configuration documents). A leading UTF-8 byte-order mark is dropped, and a file larger than
// the limit is refused without being loaded whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class TextFile {
 public:
  TextFile() = delete;

  // Default limit of Read: far above any file the game ships.
  static constexpr std::size_t kDefaultMaxBytes = 8 * 1024 * 1024;

  // The file's text without a leading byte-order mark; none when it is missing, not a regular
  // file, unreadable or larger than `maxBytes`, with the reason ("does not exist", "is 9000000
  // bytes, more than the limit of ...") in `*why` when given.
  static std::optional<std::string> Read(const std::filesystem::path& file,
                                         std::size_t maxBytes = kDefaultMaxBytes, std::string* why = nullptr);
  // The text without a leading UTF-8 byte-order mark.
  static std::string_view StripBom(std::string_view text);
};

}  // namespace engine
