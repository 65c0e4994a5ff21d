// The ad mediation inspector over the game (F2): its lines on a dark panel, headings in their
// colour, indented lines beneath them.
#pragma once

#include <string>
#include <vector>

namespace app {

class WindowRenderer;

class InspectorPanel {
 public:
  bool shown() const { return shown_; }
  void toggle() { shown_ = !shown_; }
  // Draws `lines` over the whole picture.
  void draw(WindowRenderer& r, const std::vector<std::string>& lines);

 private:
  bool shown_ = false;
};

}  // namespace app
