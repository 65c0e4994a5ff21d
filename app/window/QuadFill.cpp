// Axis-aligned quads as the rectangles SDL fills over the same pixels.
#include "app/window/QuadFill.h"

#include <algorithm>
#include <cmath>

namespace app {

bool QuadAsRect(const std::vector<SDL_FPoint>& pts, float sx, float sy, SDL_FRect* rect) {
  if (pts.size() != 4 || sx <= 0 || sy <= 0)
    return false;
  auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
  const bool upright = same(pts[0].x, pts[3].x) && same(pts[1].x, pts[2].x) && same(pts[0].y, pts[1].y) &&
                       same(pts[2].y, pts[3].y);
  const bool lying = same(pts[0].x, pts[1].x) && same(pts[2].x, pts[3].x) && same(pts[0].y, pts[3].y) &&
                     same(pts[1].y, pts[2].y);
  if (!upright && !lying)
    return false;
  const SDL_FRect box = BoxAround(pts);
  const float x0 = box.x, x1 = box.x + box.w, y0 = box.y, y1 = box.y + box.h;
  // The rasterizer clips each triangle to its box, truncated as a rectangle's corner and size
  // are; along the diagonal from the top right to the bottom left, though, it stops short of the
  // pixel a far side falls in. There the box runs from whole pixel to whole pixel, each given a
  // quarter pixel past it, where SDL's truncation of corner and size lands exactly.
  const bool fallingDiagonal = (pts[0].x < pts[2].x) == (pts[0].y < pts[2].y);
  if (fallingDiagonal) {
    *rect = {x0, y0, x1 - x0, y1 - y0};
    return true;
  }
  const float px0 = std::max(0.0f, std::floor(x0 * sx)), px1 = std::floor(x1 * sx);
  const float py0 = std::max(0.0f, std::floor(y0 * sy)), py1 = std::floor(y1 * sy);
  if (px1 <= px0 || py1 <= py0) {
    *rect = {x0, y0, 0, 0};
    return true;
  }
  *rect = {(px0 + 0.25f) / sx, (py0 + 0.25f) / sy, (px1 - px0 + 0.25f) / sx, (py1 - py0 + 0.25f) / sy};
  return true;
}

SDL_FRect BoxAround(const std::vector<SDL_FPoint>& pts, float pad) {
  if (pts.empty())
    return {0, 0, 0, 0};
  float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (const SDL_FPoint& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
}

}  // namespace app
