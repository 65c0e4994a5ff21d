// The status panel's rows: lines wrapped by their width in pixels (never inside a character, at a
// comma or a space where one fits, nothing lost), and the view scrolled within the rows there are.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/window/AdStatusPanel.h"
#include "app/window/LogicalScreen.h"

namespace {

using app::AdStatusPanel;

// 10 px a character, 20 px a character of three or more bytes (CJK), as a text face would.
float FakeWidth(const std::string& s) {
  float w = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80)
      continue;
    w += c >= 0xE0 ? 20.0f : 10.0f;
  }
  return w;
}

std::string Unwrapped(const std::vector<std::string>& rows) {
  std::string all;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string r = rows[i];
    if (i > 0) {
      EXPECT_EQ(r.rfind(AdStatusPanel::kIndent, 0), 0u) << "a later row is indented: " << r;
      r.erase(0, std::string(AdStatusPanel::kIndent).size());
    }
    all += r;
  }
  return all;
}

std::string WithoutSpaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

struct WrapCase {
  const char* name;
  std::string line;
  float width;
  size_t rows;
  std::string firstRow;  // empty: not checked
};

std::ostream& operator<<(std::ostream& os, const WrapCase& c) {
  return os << c.name;
}

TEST(AdStatusPanel, LinesWrapByPixelWidthAtCommasOrSpacesAndNeverInsideACharacter) {
  const std::string cjk = "广告中介状态：网络加载完成等待展示并且记录全部事件";  // 25 characters, 500 px
  const WrapCase cases[] = {
      {"a line that fits stays one row", "  [0] TopOn b1 loaded", 400, 1, "  [0] TopOn b1 loaded"},
      {"cut after the last comma that fits",
       "  [1] AdMob rewarded, loaded 12 s ago, shows left 3, last error none", 300, 4,
       "  [1] AdMob rewarded,"},
      {"without commas, at a space", "  Unity interstitial ready since the session began and kept", 300, 3,
       "  Unity interstitial ready"},
      {"a word longer than the row is cut where it must",
       "  ca-app-pub-3940256099942544/1033173712ca-app-pub-3940256099942544", 200, 5, ""},
      {"wide characters count by their width, not their bytes", cjk, 200, 4, "广告中介状态：网络加"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const auto rows = AdStatusPanel::Wrap(c.line, c.width, FakeWidth);
    EXPECT_EQ(rows.size(), c.rows);
    if (!c.firstRow.empty() && !rows.empty()) {
      EXPECT_EQ(rows[0], c.firstRow);
    }
    for (const auto& r : rows) {
      EXPECT_LE(FakeWidth(r), c.width) << r;
      for (size_t i = 0; i < r.size();) {  // whole UTF-8 characters only
        const auto b = static_cast<unsigned char>(r[i]);
        const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        ASSERT_LE(i + n, r.size()) << "a character cut: " << r;
        for (size_t k = 1; k < n; ++k)
          ASSERT_EQ(static_cast<unsigned char>(r[i + k]) & 0xC0, 0x80) << r;
        i += n;
      }
    }
    EXPECT_EQ(WithoutSpaces(Unwrapped(rows)), WithoutSpaces(c.line)) << "nothing lost";
  }
}

TEST(AdStatusPanel, TheViewScrollsWithinTheRowsThereAre) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i)
    lines.push_back(i % 10 == 0 ? "Heading " + std::to_string(i) : "  line " + std::to_string(i));
  AdStatusPanel panel;
  panel.setLines(lines, FakeWidth);
  ASSERT_EQ(panel.rows().size(), 100u);
  EXPECT_TRUE(panel.rows()[0].heading);
  EXPECT_FALSE(panel.rows()[1].heading);
  const int visible = AdStatusPanel::VisibleRows();
  // The last row shown ends above the bottom banner strip (a row under it was unreadable).
  EXPECT_LE(AdStatusPanel::kTop + static_cast<float>(visible) * AdStatusPanel::kRowHeight,
            static_cast<float>(app::kLogicalH) - app::kBannerH);
  const int last = 100 - visible;
  ASSERT_GT(last, 0) << "the test needs more rows than fit";
  using S = AdStatusPanel::Scroll;
  struct Move {
    S how;
    int wheel;  // used when how is Top and wheel != 0
    int first;
  };
  const Move moves[] = {
      {S::LineUp, 0, 0},                  // already at the top
      {S::LineDown, 0, 1},                //
      {S::PageDown, 0, 1 + visible - 1},  // a page keeps one row of the page before
      {S::Bottom, 0, last},               // the last row at the bottom
      {S::LineDown, 0, last},             // never past it
      {S::PageUp, 0, last - (visible - 1)},
      {S::Top, 0, 0},
  };
  for (const auto& m : moves) {
    panel.scroll(m.how);
    EXPECT_EQ(panel.firstRow(), m.first);
  }
  panel.wheel(-2);  // towards the player: down
  EXPECT_EQ(panel.firstRow(), 6);
  panel.wheel(5);
  EXPECT_EQ(panel.firstRow(), 0);
  panel.scroll(S::Bottom);
  lines.resize(10);  // fewer lines arrive: the view comes back within them
  panel.setLines(lines, FakeWidth);
  EXPECT_EQ(panel.firstRow(), 0);
}

}  // namespace
