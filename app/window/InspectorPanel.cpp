// Laying out and drawing the inspector's lines.
#include "app/window/InspectorPanel.h"

#include "app/window/LogicalScreen.h"
#include "app/window/WindowRenderer.h"

namespace app {

using engine::Color;

void InspectorPanel::draw(WindowRenderer& r, const std::vector<std::string>& lines) {
  r.fillRect(0, 0, kLogicalW, kLogicalH, {0.02f, 0.03f, 0.05f, 0.9f});
  // Long lines are folded at their commas so the text stays readable on a phone-shaped window.
  constexpr size_t kChars = 62;
  float y = 14;
  for (const std::string& line : lines) {
    const bool heading = line.rfind("  ", 0) != 0;
    const Color colour = heading ? Color{0.95f, 0.85f, 0.4f, 1} : Color{0.85f, 0.9f, 0.95f, 1};
    std::string rest = line;
    bool first = true;
    while (!rest.empty() && y < kLogicalH - 28) {
      size_t cut = rest.size();
      if (rest.size() > kChars) {
        const size_t comma = rest.rfind(", ", kChars);
        cut = comma != std::string::npos && comma > 8 ? comma + 1 : kChars;
      }
      const std::string row = (first ? "" : "      ") + rest.substr(0, cut);
      r.drawText(row, 12, y, kLogicalW - 24, 26, 20, colour, engine::TextAlign::Left);
      y += 28;
      rest = rest.substr(cut);
      while (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
      first = false;
    }
  }
}

}  // namespace app
