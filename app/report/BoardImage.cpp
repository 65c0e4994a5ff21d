// Drawing boards into a raster and writing it with libpng.
#include "app/report/BoardImage.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

namespace app {

namespace {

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

class Raster {
 public:
  Raster(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h) * 3) {}
  int width() const { return w_; }
  int height() const { return h_; }
  const uint8_t* row(int y) const {
    return px_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_) * 3;
  }

  void set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_)
      return;
    uint8_t* p = px_.data() + (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  void rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        set(x, y, c);
  }
  void disc(float cx, float cy, float radius, Rgb c) {
    const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
    const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
        if (dx * dx + dy * dy <= radius * radius)
          set(x, y, c);
      }
  }
  void ring(float cx, float cy, float radius, float width, Rgb c) {
    const int r = static_cast<int>(std::ceil(radius + width));
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) {
        const float d = std::hypot(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        if (d >= radius && d <= radius + width)
          set(static_cast<int>(cx) + x, static_cast<int>(cy) + y, c);
      }
  }
  // A line `width` pixels thick, drawn as discs along it.
  void line(float x0, float y0, float x1, float y1, float width, Rgb c) {
    const float len = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(len * 2));
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
    }
  }
  // A filled triangle.
  void triangle(float ax, float ay, float bx, float by, float cx, float cy, Rgb c) {
    const int x0 = static_cast<int>(std::floor(std::min({ax, bx, cx}))),
              x1 = static_cast<int>(std::ceil(std::max({ax, bx, cx})));
    const int y0 = static_cast<int>(std::floor(std::min({ay, by, cy}))),
              y1 = static_cast<int>(std::ceil(std::max({ay, by, cy})));
    auto edge = [](float px, float py, float qx, float qy, float x, float y) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        const float e0 = edge(ax, ay, bx, by, fx, fy), e1 = edge(bx, by, cx, cy, fx, fy),
                    e2 = edge(cx, cy, ax, ay, fx, fy);
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
          set(x, y, c);
      }
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

constexpr int kGap = 24;  // pixels between panels

// Draws one panel with its top-left corner (of the border cell) at (ox, oy).
void DrawPanel(Raster& img, const game::Board& b, const BoardPanel& p, int ox, int oy) {
  constexpr float C = static_cast<float>(BoardImage::kCell);
  const int cell = BoardImage::kCell;
  // Middle of cell (col, row) of the board; the border is column -1 and row -1.
  auto cx = [&](float col) { return static_cast<float>(ox) + (col + 1.5f) * C; };
  auto cy = [&](float row) { return static_cast<float>(oy) + (row + 1.5f) * C; };
  img.rect(ox, oy, ox + (b.width + 2) * cell, oy + (b.height + 2) * cell, kWall);
  img.rect(ox + cell, oy + cell, ox + (b.width + 1) * cell, oy + (b.height + 1) * cell, kFloor);
  for (int c = 0; c <= b.width; ++c)
    img.rect(ox + (c + 1) * cell, oy + cell, ox + (c + 1) * cell + 1, oy + (b.height + 1) * cell, kGrid);
  for (int r = 0; r <= b.height; ++r)
    img.rect(ox + cell, oy + (r + 1) * cell, ox + (b.width + 1) * cell, oy + (r + 1) * cell + 1, kGrid);
  for (const game::Cell& w : b.walls)
    img.rect(ox + (w.col + 1) * cell, oy + (w.row + 1) * cell, ox + (w.col + 2) * cell,
             oy + (w.row + 2) * cell, kWall);

  // Shooter: a triangle pointing its way.
  {
    const float x = cx(static_cast<float>(b.shooter.col)), y = cy(static_cast<float>(b.shooter.row));
    const float dx[] = {0, 1, 0, -1}, dy[] = {-1, 0, 1, 0};  // north is up on the picture
    const int h = static_cast<int>(b.heading);
    const float fx = dx[h], fy = dy[h], s = C * 0.38f;
    img.triangle(x + fx * s, y + fy * s, x - fx * s * 0.7f - fy * s * 0.8f, y - fy * s * 0.7f + fx * s * 0.8f,
                 x - fx * s * 0.7f + fy * s * 0.8f, y - fy * s * 0.7f - fx * s * 0.8f, kShooter);
  }

  for (size_t i = 0; i < b.enemies.size(); ++i) {
    const bool alive = i < p.alive.size() ? p.alive[i] : true;
    const float x = cx(static_cast<float>(b.enemies[i].col)), y = cy(static_cast<float>(b.enemies[i].row));
    img.disc(x, y, C * 0.3f, alive ? kEnemy : kDeadEnemy);
    if (static_cast<int>(i) == p.target)
      img.ring(x, y, C * 0.34f, 3, kTarget);
  }

  // Mirrors: the face a light diagonal, the back a dark one beside it on the non-reflecting side.
  for (size_t i = 0; i < b.mirrors.size(); ++i) {
    const game::Facing f = i < p.facing.size() ? p.facing[i] : b.mirrors[i].facing;
    const float x = cx(static_cast<float>(b.mirrors[i].cell.col)),
                y = cy(static_cast<float>(b.mirrors[i].cell.row));
    // Face normal on the picture (x right, y down): NE (1,-1), SE (1,1), SW (-1,1), NW (-1,-1).
    const float nx[] = {1, 1, -1, -1}, ny[] = {-1, 1, 1, -1};
    const float n0 = nx[static_cast<int>(f)] * 0.7071f, n1 = ny[static_cast<int>(f)] * 0.7071f;
    const float tx = -n1, ty = n0;  // along the plate
    const float half = C * 0.46f;
    if (i < p.turned.size() && p.turned[i]) {  // a frame round the cell of a mirror turned for this shot
      const int l = static_cast<int>(x - C / 2), t = static_cast<int>(y - C / 2);
      img.rect(l + 2, t + 2, l + cell - 1, t + cell - 1, kTurned);
      img.rect(l + 5, t + 5, l + cell - 4, t + cell - 4, kFloor);
    }
    img.line(x - tx * half - n0 * 4, y - ty * half - n1 * 4, x + tx * half - n0 * 4, y + ty * half - n1 * 4,
             6, kMirrorBack);
    img.line(x - tx * half, y - ty * half, x + tx * half, y + ty * half, 4, kMirrorFace);
  }

  for (size_t i = 1; i < p.path.size(); ++i)
    img.line(cx(p.path[i - 1].first), cy(p.path[i - 1].second), cx(p.path[i].first), cy(p.path[i].second), 3,
             kPath);
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f)
      std::fclose(f);
  }
};

// Writes `img` to `out` as an 8-bit RGB PNG; false when the encoder fails. libpng reports
// failures by longjmp back to the setjmp here, so this function holds no object with a destructor.
bool EncodePng(std::FILE* out, const Raster& img) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.width()), static_cast<png_uint_32>(img.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.height(); ++y)
    png_write_row(png, img.row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

BoardPanel BoardImage::AsLoaded(const game::Board& board) {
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
  Raster img(kGap + n * (pw + kGap), ph + 2 * kGap);
  img.rect(0, 0, img.width(), img.height(), kBackground);
  for (int i = 0; i < n; ++i)
    DrawPanel(img, board, panels.empty() ? AsLoaded(board) : panels[static_cast<size_t>(i)],
              kGap + i * (pw + kGap), kGap);

  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
  if (!out) {
    *error = "cannot write " + file.string();
    return false;
  }
  if (!EncodePng(out.get(), img)) {
    *error = "cannot write " + file.string() + " (PNG encoder failed)";
    return false;
  }
  if (std::fflush(out.get()) != 0 || std::ferror(out.get())) {
    *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace app
