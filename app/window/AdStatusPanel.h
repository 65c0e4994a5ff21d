// The ad mediation status panel over the game (F2): its lines on a dark panel, headings in their
// colour, indented lines beneath them. Long lines wrap to the panel's width in pixels (at a
// comma where one fits, else at a space, never inside a character); the rows scroll with the
// wheel, the arrows and Page Up/Down (Home and End to the ends), with a bar showing where the
// view is.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

class WindowRenderer;

class AdStatusPanel {
 public:
  enum class Scroll { LineUp, LineDown, PageUp, PageDown, Top, Bottom };
  struct Row {
    std::string text;
    bool heading = false;
  };
  // The width of a text as drawn, in logical pixels.
  using Measure = std::function<float(const std::string&)>;

  static constexpr float kTop = 14;
  static constexpr float kRowHeight = 28;
  static constexpr int kTextPx = 20;
  static constexpr float kLeft = 12;
  static constexpr float kRight = 24;               // room for the scroll bar
  static constexpr const char* kIndent = "      ";  // before a wrapped line's later rows

  bool shown() const { return shown_; }
  void toggle() { shown_ = !shown_; }
  void scroll(Scroll how);
  // Wheel steps: positive away from the player (up), three rows a step.
  void wheel(int steps);

  // One line as rows that each fit `width` by `measure`: cut after the last ", " that fits (past
  // the first 8 bytes), else at the last space, else after the last whole character that fits (at
  // least one); the rows after the first start with kIndent, the spaces at a cut are dropped.
  static std::vector<std::string> Wrap(const std::string& line, float width, const Measure& measure);
  // Every line's rows; a line not starting with two spaces is a heading.
  static std::vector<Row> Layout(const std::vector<std::string>& lines, float width, const Measure& measure);
  // Rows that fit the panel's height.
  static int VisibleRows();

  // The first row shown, kept within the rows there are.
  int firstRow() const { return first_; }
  // Takes the lines to show, laid out again only when they changed.
  void setLines(const std::vector<std::string>& lines, const Measure& measure);
  // Lays out `lines` (again only when they changed) and draws the rows in view over the picture.
  void draw(WindowRenderer& r, const std::vector<std::string>& lines);
  // The rows of the lines taken last.
  const std::vector<Row>& rows() const { return rows_; }

 private:
  void clamp();
  bool shown_ = false;
  int first_ = 0;
  std::vector<std::string> laidOut_;  // the lines `rows_` were made from
  std::vector<Row> rows_;
};

}  // namespace app
