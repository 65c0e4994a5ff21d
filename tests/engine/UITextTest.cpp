// The drawn part of a label: short labels whole, overlong ones cut by bytes or lines before layout.
#include "engine/UIText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::UIText;

TEST(UITextDrawn, CutsOverlongLabelsOnACharacterBoundary) {
  const std::string ellipsis = "\xE2\x80\xA6";
  std::string lines24, lines30;
  for (int i = 0; i < 30; ++i)
    (i < 24 ? lines24 : lines30) += "line\n";
  lines30 = lines24 + lines30;
  std::string cjk;  // 3-byte characters: byte 1024 falls inside one
  while (cjk.size() < 40 * 1024)
    cjk += "\xE5\x85\xB3";
  struct Case {
    const char* name;
    std::string text;
    std::string drawn;
  };
  const std::vector<Case> cases = {
      {"short", "Next mission", "Next mission"},
      {"empty", "", ""},
      {"exactly the byte limit", std::string(1024, 'a'), std::string(1024, 'a')},
      {"40 KB of Latin", std::string(40 * 1024, 'a'), std::string(1024, 'a') + ellipsis},
      {"40 KB of CJK", cjk, cjk.substr(0, 1023) + ellipsis},
      {"24 lines", lines24.substr(0, lines24.size() - 1), lines24.substr(0, lines24.size() - 1)},
      {"30 lines", lines30, lines24.substr(0, lines24.size() - 1) + ellipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UIText::Drawn(c.text), c.drawn);
  }
}

}  // namespace
