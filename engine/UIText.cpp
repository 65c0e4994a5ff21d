// UIText: the drawn part of a label.
#include "engine/UIText.h"

#include <algorithm>

namespace engine {

std::string UIText::Drawn(std::string_view text) {
  std::size_t cut = std::min(text.size(), kMaxDrawnBytes);
  std::size_t lines = 1;
  for (std::size_t i = 0; i < cut; ++i)
    if (text[i] == '\n' && ++lines > kMaxDrawnLines)
      cut = i;
  if (cut == text.size())
    return std::string(text);
  // Step back over UTF-8 continuation bytes so no character is split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return std::string(text.substr(0, cut)) + "\xE2\x80\xA6";  // "…"
}

}  // namespace engine
