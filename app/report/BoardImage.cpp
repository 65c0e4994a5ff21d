// Drawing boards with cairo (antialiased shapes and labels) and writing them as PNG.
#include "app/report/BoardImage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/CountedText.h"
#include "engine/TextEscape.h"

namespace app {

namespace {

// Paints a board as a row of panels on one cairo image and saves it as PNG. WritePng sizes the
// image and draws the title, then calls DrawPanel and Caption for each panel; when it is given
// none, it draws a single one made by AsLoaded. DrawPanel works from back to front, so what is
// painted later covers what lies under it: the shot path comes last, over mirrors and enemies. The
// helpers share only the cairo context, whose colour and line width stay set until changed.
struct Rgb {
  uint8_t r, g, b;
};

const Rgb kBackground{24, 28, 38};
const Rgb kFloor{46, 52, 68};
const Rgb kGrid{58, 65, 84};
const Rgb kWall{128, 136, 156};
const Rgb kEnemy{226, 72, 72};
const Rgb kDeadEnemy{92, 60, 64};
const Rgb kShooter{90, 200, 120};
const Rgb kMirrorFace{150, 215, 255};
const Rgb kMirrorBack{84, 62, 44};
const Rgb kTurned{255, 210, 70};
const Rgb kPath{255, 235, 120};
const Rgb kTarget{255, 255, 255};
const Rgb kText{225, 230, 240};

void SetColor(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// (x, y) is the left end of the text's baseline, not its top corner.
void Text(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb c, bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  SetColor(cr, c);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Draws one panel with its top-left corner (of the border cell) at (ox, oy).
void DrawPanel(cairo_t* cr, const game::Board& b, const BoardPanel& p, double ox, double oy) {
  constexpr double C = BoardImage::kCell;
  // Middle of cell (col, row) of the board; the border is column -1 and row -1.
  auto cx = [&](double col) { return ox + (col + 1.5) * C; };
  // With 48-pixel cells, row 0 has its middle 72 pixels below oy: the border cell and half a cell
  // more. Both lambdas take a double, so points of a shot path need no rounding.
  auto cy = [&](double row) { return oy + (row + 1.5) * C; };
  SetColor(cr, kWall);
  // The border is what stays visible of this wall-coloured block once the floor is painted over
  // it.
  cairo_rectangle(cr, ox, oy, (b.width + 2) * C, (b.height + 2) * C);
  cairo_fill(cr);
  SetColor(cr, kFloor);
  cairo_rectangle(cr, ox + C, oy + C, b.width * C, b.height * C);
  cairo_fill(cr);
  SetColor(cr, kGrid);
  cairo_set_line_width(cr, 1);
  for (int c = 0; c <= b.width; ++c) {
    // The half pixel centres the line on one pixel column; without it, antialiasing would smear it
    // over two.
    cairo_move_to(cr, ox + (c + 1) * C + 0.5, oy + C);
    cairo_line_to(cr, ox + (c + 1) * C + 0.5, oy + (b.height + 1) * C);
  }
  for (int r = 0; r <= b.height; ++r) {
    cairo_move_to(cr, ox + C, oy + (r + 1) * C + 0.5);
    cairo_line_to(cr, ox + (b.width + 1) * C, oy + (r + 1) * C + 0.5);
  }
  cairo_stroke(cr);
  SetColor(cr, kWall);
  for (const game::Cell& w : b.walls)
    cairo_rectangle(cr, ox + (w.col + 1) * C, oy + (w.row + 1) * C, C, C);
  cairo_fill(cr);

  // Shooter: a triangle pointing its way.
  {
    const double x = cx(b.shooter.col), y = cy(b.shooter.row);
    // Indexed by the heading's number, which must run up, right, down, left from 0.
    const double dx[] = {0, 1, 0, -1}, dy[] = {-1, 0, 1, 0};  // north is up on the picture
    const int h = static_cast<int>(b.heading);
    const double fx = dx[h], fy = dy[h], s = C * 0.38;
    cairo_move_to(cr, x + fx * s, y + fy * s);
    // The rear corners lie 0.7 s behind the middle and 0.8 s to either side, (-fy, fx) being the
    // sideways direction.
    cairo_line_to(cr, x - fx * s * 0.7 - fy * s * 0.8, y - fy * s * 0.7 + fx * s * 0.8);
    cairo_line_to(cr, x - fx * s * 0.7 + fy * s * 0.8, y - fy * s * 0.7 - fx * s * 0.8);
    cairo_close_path(cr);
    SetColor(cr, kShooter);
    cairo_fill(cr);
  }

  for (size_t i = 0; i < b.enemies.size(); ++i) {
    // An enemy beyond the end of p.alive counts as alive.
    const bool alive = i < p.alive.size() ? p.alive[i] : true;
    const double x = cx(b.enemies[i].col), y = cy(b.enemies[i].row);
    // cairo_arc draws a line from the current point if there is one; the fill or stroke before has
    // cleared it.
    cairo_arc(cr, x, y, C * 0.3, 0, 2 * M_PI);
    SetColor(cr, alive ? kEnemy : kDeadEnemy);
    cairo_fill(cr);
    if (static_cast<int>(i) == p.target) {
      cairo_arc(cr, x, y, C * 0.36, 0, 2 * M_PI);
      cairo_set_line_width(cr, 3);
      SetColor(cr, kTarget);
      cairo_stroke(cr);
    }
  }

  // Mirrors: the face a light diagonal, the back a dark one beside it on the non-reflecting side;
  // a mirror turned for this shot is framed and labelled with its cell (column, row).
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (size_t i = 0; i < b.mirrors.size(); ++i) {
    const game::Facing f = i < p.facing.size() ? p.facing[i] : b.mirrors[i].facing;
    const game::Cell cell = b.mirrors[i].cell;
    const double x = cx(cell.col), y = cy(cell.row);
    // Face normal on the picture (x right, y down): NE (1,-1), SE (1,1), SW (-1,1), NW (-1,-1).
    const double nx[] = {1, 1, -1, -1}, ny[] = {-1, 1, 1, -1};
    // 0.7071 brings the diagonal normal to length 1, so the offsets below are in pixels. NE gives
    // (0.7071, -0.7071), and its plate runs from top left to bottom right.
    const double n0 = nx[static_cast<int>(f)] * 0.7071, n1 = ny[static_cast<int>(f)] * 0.7071;
    const double tx = -n1, ty = n0;  // along the plate
    const double half = C * 0.42;
    const bool turned = i < p.turned.size() && p.turned[i];
    if (turned) {
      cairo_rectangle(cr, x - C / 2 + 3, y - C / 2 + 3, C - 6, C - 6);
      cairo_set_line_width(cr, 3);
      SetColor(cr, kTurned);
      cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 6);
    SetColor(cr, kMirrorBack);
    // The back is 6 wide and shifted 4 pixels against the normal, so it covers 1 to 7 pixels
    // behind the plate's line; the face, 2 pixels to each side, is drawn after it and hides the
    // overlap.
    cairo_move_to(cr, x - tx * half - n0 * 4, y - ty * half - n1 * 4);
    cairo_line_to(cr, x + tx * half - n0 * 4, y + ty * half - n1 * 4);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 4);
    SetColor(cr, kMirrorFace);
    cairo_move_to(cr, x - tx * half, y - ty * half);
    cairo_line_to(cr, x + tx * half, y + ty * half);
    cairo_stroke(cr);
    if (turned)
      Text(cr, std::to_string(cell.col) + "," + std::to_string(cell.row), x - C / 2 + 5, y + C / 2 - 5, 10,
           kTurned);
  }

  if (p.path.size() > 1) {
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColor(cr, kPath);
    cairo_move_to(cr, cx(p.path[0].first), cy(p.path[0].second));
    for (size_t i = 1; i < p.path.size(); ++i)
      cairo_line_to(cr, cx(p.path[i].first), cy(p.path[i].second));
    cairo_stroke(cr);
  }
}

}  // namespace

std::string BoardImage::Caption(const game::Board& b, const BoardPanel& p, int index, int count,
                                bool solution) {
  if (!solution)
    return "as loaded: " + Counted(b.mirrors.size(), "mirror", "mirrors") + ", " +
           Counted(b.enemies.size(), "enemy", "enemies");
  std::string text = "shot " + std::to_string(index + 1) + " of " + std::to_string(count) + ", " +
                     std::to_string(p.presses) + (p.presses == 1 ? " press" : " presses");
  bool first = true;
  for (size_t i = 0; i < b.mirrors.size() && i < p.turned.size(); ++i) {
    if (!p.turned[i])
      continue;
    text.append(first ? ": " : " ");
    text.append(std::to_string(b.mirrors[i].cell.col));
    text.push_back(',');
    text.append(std::to_string(b.mirrors[i].cell.row));
    first = false;
  }
  return text;
}

BoardPanel BoardImage::AsLoaded(const game::Board& board) {
  // The target of -1, empty path and zero presses come from the defaults of BoardPanel.
  BoardPanel p;
  for (const auto& m : board.mirrors)
    p.facing.push_back(m.facing);
  p.turned.assign(board.mirrors.size(), false);
  p.alive.assign(board.enemies.size(), true);
  return p;
}

bool BoardImage::WritePng(const game::Board& board, const std::vector<BoardPanel>& panels,
                          const std::filesystem::path& file, std::string* error) {
  const int pw = (board.width + 2) * kCell, ph = (board.height + 2) * kCell;
  const int n = std::max<int>(1, static_cast<int>(panels.size()));
  // A 5 by 5 board in 3 panels has pw = ph = 7 * 48 = 336, so the image is 24 + 3 * 360 = 1104
  // wide and 44 + 336 + 30 + 24 = 434 high.
  const int width = kGap + n * (pw + kGap), height = kTitle + ph + kCaption + kGap;
  // On failure cairo returns a surface in an error state, not null, and drawing on it does
  // nothing; so one status check after the drawing is enough.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  SetColor(cr, kBackground);
  cairo_paint(cr);
  // Titles are the board's own text: shown with their controls escaped.
  Text(cr, engine::EscapeControls(board.title.empty() ? board.file : board.title), kGap, 30, 20, kText, true);
  for (int i = 0; i < n; ++i) {
    const BoardPanel panel = panels.empty() ? AsLoaded(board) : panels[static_cast<size_t>(i)];
    const double ox = kGap + i * (pw + kGap);
    DrawPanel(cr, board, panel, ox, kTitle);
    Text(cr, Caption(board, panel, i, n, !panels.empty()), ox, kTitle + ph + 20, 13, kText);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const cairo_status_t drawn = cairo_surface_status(surface);
  // A failed surface is not written; its own status goes into the message instead.
  const cairo_status_t written =
      drawn == CAIRO_STATUS_SUCCESS ? cairo_surface_write_to_png(surface, file.c_str()) : drawn;
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) {
    *error = "cannot write " + file.string() + " (" + cairo_status_to_string(written) + ")";
    return false;
  }
  return true;
}

}  // namespace app
