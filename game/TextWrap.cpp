// Width estimate and line breaking.
#include "game/TextWrap.h"

#include <algorithm>
#include <cstring>

namespace game {

namespace {

// Bytes of the UTF-8 character starting at `c` (a stray continuation byte counts as one).
size_t CharBytes(unsigned char c) {
  if (c >= 0xF0)
    return 4;
  if (c >= 0xE0)
    return 3;
  if (c >= 0xC0)
    return 2;
  return 1;
}

// Estimated advance of one character, in em: generous for Latin, a full em for anything wide.
float Advance(std::string_view ch) {
  const auto c = static_cast<unsigned char>(ch[0]);
  if (c >= 0x80)
    return ch.size() >= 3 ? 1.0f : 0.62f;  // CJK and full-width; accented Latin
  if (std::strchr("ijlI.,:;'|!`", c))
    return 0.3f;
  if (std::strchr("mwMW@%", c))
    return 0.92f;
  if (c >= 'A' && c <= 'Z')
    return 0.7f;
  if (c == ' ')
    return 0.28f;
  return 0.58f;
}

bool Wide(std::string_view ch) {
  return ch.size() >= 3;
}

// Characters after which a long word may break.
bool BreakAfter(std::string_view ch) {
  return ch.size() == 1 && std::strchr("/.?&=-_", ch[0]) != nullptr;
}

// Splits one line of text (no line break in it) into lines of at most `limit` em.
void BreakLine(std::string_view text, float limit, std::vector<std::string>& out) {
  std::string line;
  float width = 0;
  // Where the line may break: the byte offset in `line` and the width up to there.
  size_t breakAt = std::string::npos;
  float breakWidth = 0;
  bool breakDropsSpace = false;
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::min(CharBytes(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string_view ch = text.substr(i, n);
    i += n;
    const float a = Advance(ch);
    if (ch == " ") {
      breakAt = line.size();
      breakWidth = width;
      breakDropsSpace = true;
    } else if (Wide(ch) && !line.empty()) {
      breakAt = line.size();  // between two wide characters, or a narrow and a wide one
      breakWidth = width;
      breakDropsSpace = false;
    }
    if (width + a > limit && !line.empty() && ch != " ") {
      if (breakAt == std::string::npos || breakAt == 0) {
        breakAt = line.size();  // no place to break: cut here
        breakWidth = width;
        breakDropsSpace = false;
      }
      std::string rest = line.substr(breakAt + (breakDropsSpace ? 1 : 0));
      line.resize(breakAt);
      out.push_back(line);
      line = rest;
      width -= breakWidth + (breakDropsSpace ? Advance(" ") : 0.0f);
      breakAt = std::string::npos;
      breakDropsSpace = false;
    }
    if (ch == " " && line.empty())
      continue;  // no line starts with a space
    line += ch;
    width += a;
    if (BreakAfter(ch)) {
      breakAt = line.size();
      breakWidth = width;
      breakDropsSpace = false;
    }
  }
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  out.push_back(line);
}

}  // namespace

float TextWrap::Width(std::string_view text) {
  float w = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::min(CharBytes(static_cast<unsigned char>(text[i])), text.size() - i);
    w += Advance(text.substr(i, n));
    i += n;
  }
  return w;
}

std::vector<std::string> TextWrap::Lines(std::string_view text, float boxWidth, float fontSize) {
  std::vector<std::string> out;
  // The box's width in font sizes.
  const float limit = fontSize > 0 ? boxWidth * kCanvasAspect / fontSize : 0;
  for (size_t from = 0;;) {
    const size_t to = text.find('\n', from);
    BreakLine(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from), limit,
              out);
    if (to == std::string_view::npos)
      break;
    from = to + 1;
  }
  return out;
}

std::string TextWrap::Wrap(std::string_view text, float boxWidth, float fontSize) {
  const std::vector<std::string> lines = Lines(text, boxWidth, fontSize);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i)
    joined += (i ? "\n" : "") + lines[i];
  return joined;
}

float TextWrap::FitSize(std::string_view text, float boxWidth, float fontSize) {
  const float em = Width(text);
  if (em <= 0 || boxWidth <= 0)
    return fontSize;
  return std::min(fontSize, boxWidth * kCanvasAspect / em);
}

}  // namespace game
