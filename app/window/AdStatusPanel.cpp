// Wrapping, scrolling and drawing the status panel's lines.
#include "app/window/AdStatusPanel.h"

#include <algorithm>

#include "app/window/LogicalScreen.h"
#include "app/window/WindowRenderer.h"

namespace app {

using engine::Color;

namespace {

// Where each UTF-8 character of `s` starts, and its end.
std::vector<size_t> CharStarts(const std::string& s) {
  // Bytes of the form 10xxxxxx continue a character and are skipped. With the end appended, entry
  // n is the byte length of the first n characters: "aé" gives 0, 1, 3.
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
      starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

}  // namespace

std::vector<std::string> AdStatusPanel::Wrap(const std::string& line, float width, const Measure& measure) {
  std::vector<std::string> rows;
  std::string rest = line;
  bool first = true;
  while (!rest.empty()) {
    const std::string prefix = first ? "" : kIndent;
    if (measure(prefix + rest) <= width) {
      rows.push_back(prefix + rest);
      break;
    }
    // The longest run of whole characters that fits (at least one).
    const std::vector<size_t> starts = CharStarts(rest);
    // Binary search, relying on longer text not measuring narrower. One character is accepted
    // unmeasured, so a very narrow width still makes progress. `mid` rounds up because with lo 3
    // and hi 4 rounding down would give 3 again and never end.
    size_t lo = 1, hi = starts.size() - 1;  // counts of characters
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      if (measure(prefix + rest.substr(0, starts[mid])) <= width)
        lo = mid;
      else
        hi = mid - 1;
    }
    const size_t fits = starts[lo];
    size_t cut = fits;
    // The comma stays on the row. In "Requests: one, two" with 16 bytes fitting, the comma at 13
    // gives a cut at 14, and the next row starts with "two".
    const size_t comma = rest.rfind(", ", fits > 1 ? fits - 1 : 0);
    if (comma != std::string::npos && comma > 8 && comma + 1 <= fits) {
      cut = comma + 1;
    } else if (fits < rest.size() && rest[fits] != ' ') {
      // Needed only when the cut would fall inside a word. The space found stays in `rest` and is
      // removed by the loop below.
      const size_t space = rest.rfind(' ', fits);
      if (space != std::string::npos && space > 8)
        cut = space;
    }
    rows.push_back(prefix + rest.substr(0, cut));
    rest.erase(0, cut);
    while (!rest.empty() && rest.front() == ' ')
      rest.erase(0, 1);
    first = false;
  }
  return rows;
}

std::vector<AdStatusPanel::Row> AdStatusPanel::Layout(const std::vector<std::string>& lines, float width,
                                                      const Measure& measure) {
  std::vector<Row> rows;
  for (const std::string& line : lines) {
    // Decided from the whole line before wrapping, so the later rows of a heading remain headings
    // although they start with kIndent.
    const bool heading = line.rfind("  ", 0) != 0;
    for (std::string& text : Wrap(line, width, measure))
      rows.push_back({std::move(text), heading});
  }
  return rows;
}

int AdStatusPanel::VisibleRows() {
  // Above the bottom banner strip: the banner stays readable and no row runs under it.
  return static_cast<int>((kLogicalH - kBannerH - kTop - kRowHeight) / kRowHeight);
}

void AdStatusPanel::scroll(Scroll how) {
  // One row less than a full view, so a page step keeps a row in common.
  const int page = std::max(1, VisibleRows() - 1);
  switch (how) {
    case Scroll::LineUp:
      first_ -= 1;
      break;
    case Scroll::LineDown:
      first_ += 1;
      break;
    case Scroll::PageUp:
      first_ -= page;
      break;
    case Scroll::PageDown:
      first_ += page;
      break;
    case Scroll::Top:
      first_ = 0;
      break;
    case Scroll::Bottom:
      // Past the last valid position on purpose; clamp() brings it back to the final full view.
      first_ = static_cast<int>(rows_.size());
      break;
  }
  clamp();
}

void AdStatusPanel::wheel(int steps) {
  first_ -= 3 * steps;
  clamp();
}

void AdStatusPanel::clamp() {
  // With 40 rows and 20 visible the last position is 20. When everything fits it is 0, which also
  // keeps the bounds of std::clamp in order.
  const int last = std::max(0, static_cast<int>(rows_.size()) - VisibleRows());
  first_ = std::clamp(first_, 0, last);
}

void AdStatusPanel::setLines(const std::vector<std::string>& lines, const Measure& measure) {
  // Only the lines are compared, so a different `measure` alone does not wrap them again. The
  // scroll position survives new lines, apart from the clamp below.
  if (lines != laidOut_ || rows_.empty()) {
    rows_ = Layout(lines, kLogicalW - kLeft - kRight, measure);
    laidOut_ = lines;
  }
  clamp();
}

void AdStatusPanel::draw(WindowRenderer& r, const std::vector<std::string>& lines) {
  setLines(lines, [&r](const std::string& s) { return r.textWidth(s, kTextPx); });
  // Opaque above the banner strip: no button of the game shows through the rows.
  r.fillRect(0, 0, kLogicalW, kLogicalH - kBannerH, {0.02f, 0.03f, 0.05f, 1.0f});
  const int visible = VisibleRows();
  const int total = static_cast<int>(rows_.size());
  float y = kTop;
  for (int i = first_; i < total && i < first_ + visible; ++i) {
    const Color colour = rows_[i].heading ? Color{0.95f, 0.85f, 0.4f, 1} : Color{0.85f, 0.9f, 0.95f, 1};
    r.drawText(rows_[i].text, kLeft, y, kLogicalW - kLeft - kRight, kRowHeight - 2, kTextPx, colour,
               engine::TextAlign::Left);
    y += kRowHeight;
  }
  if (total > visible) {
    // Where the view is among all the rows.
    const float trackH = static_cast<float>(visible) * kRowHeight;
    // With 20 of 40 rows visible the track is 560 high and the bar 280; at first row 10 it sits
    // 140 below the track's top. The enclosing condition keeps the divisor below above zero.
    const float barH = std::max(24.0f, trackH * static_cast<float>(visible) / static_cast<float>(total));
    const float barY =
        kTop + (trackH - barH) * static_cast<float>(first_) / static_cast<float>(total - visible);
    r.fillRect(kLogicalW - 14, kTop, 6, trackH, {0.3f, 0.32f, 0.36f, 0.6f});
    r.roundedRect(kLogicalW - 16, barY, 10, barH, 5, {0.85f, 0.9f, 0.95f, 0.9f});
  }
}

}  // namespace app
