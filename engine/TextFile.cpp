// TextFile: bounded text file reading.
#include "engine/TextFile.h"

#include <fstream>
#include <system_error>

namespace engine {

std::string_view TextFile::StripBom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  return text;
}

std::optional<std::string> TextFile::Read(const std::filesystem::path& file, std::size_t maxBytes,
                                          std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<std::string> {
    if (why)
      *why = std::move(reason);
    return std::nullopt;
  };
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    return fail("does not exist");
  if (!std::filesystem::is_regular_file(file, ec))
    return fail("is not a regular file");
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return fail("cannot be opened");
  // Room for the limit, a byte-order mark and one byte more, so an oversize file shows as such
  // without being read whole; a smaller file costs only its own size.
  const auto size = std::filesystem::file_size(file, ec);
  std::size_t want = maxBytes + 4;
  if (!ec && size < want)
    want = static_cast<std::size_t>(size) + 1;
  std::string text(want, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad())
    return fail("cannot be read");
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::string_view body = StripBom(text);
  if (body.size() > maxBytes)
    return fail("is " + (ec ? std::string("over ") + std::to_string(maxBytes) : std::to_string(size)) +
                " bytes, more than the limit of " + std::to_string(maxBytes));
  if (body.size() != text.size())
    text.erase(0, text.size() - body.size());
  return text;
}

}  // namespace engine
