// Icon drawing: signed distances to a rounded tile, a thick mirror bar and a two-segment shot,
// each blended with a one-pixel soft edge.
#include "app/window/WindowIcon.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

struct Rgba {
  float r, g, b, a;
};

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// Coverage of a shape whose edge lies at distance `d` (negative inside), one pixel soft.
float Cover(float d) {
  return std::clamp(0.5f - d, 0.0f, 1.0f);
}

Rgba Over(Rgba dst, Rgba src, float cover) {
  const float a = src.a * cover;
  return {src.r * a + dst.r * (1 - a), src.g * a + dst.g * (1 - a), src.b * a + dst.b * (1 - a),
          a + dst.a * (1 - a)};
}

}  // namespace

std::vector<uint32_t> WindowIcon::Pixels() {
  std::vector<uint32_t> out(static_cast<size_t>(kSize * kSize));
  const float s = static_cast<float>(kSize) / 64.0f;  // drawn on a 64-unit grid
  const Rgba tile{0.09f, 0.11f, 0.17f, 1}, mirror{0.72f, 0.9f, 1.0f, 1}, back{0.62f, 0.4f, 0.24f, 1},
      shot{1.0f, 0.85f, 0.3f, 1};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float px = (static_cast<float>(x) + 0.5f) / s, py = (static_cast<float>(y) + 0.5f) / s;
      Rgba c{0, 0, 0, 0};
      // Rounded tile: corner radius 12.
      const float qx = std::max(std::abs(px - 32) - 20, 0.0f), qy = std::max(std::abs(py - 32) - 20, 0.0f);
      c = Over(c, tile, Cover((std::sqrt(qx * qx + qy * qy) - 12) * s));
      // The shot comes up from the bottom, bounces off the mirror and leaves to the right.
      c = Over(c, shot, Cover((SegmentDistance(px, py, 28, 58, 28, 28) - 2.6f) * s));
      c = Over(c, shot, Cover((SegmentDistance(px, py, 28, 28, 58, 28) - 2.6f) * s));
      // The mirror "/" through the bounce point: its back (brown, thicker) up-left of its face.
      c = Over(c, back, Cover((SegmentDistance(px, py, 13, 39, 37, 15) - 4.0f) * s));
      c = Over(c, mirror, Cover((SegmentDistance(px, py, 16, 40, 40, 16) - 2.6f) * s));
      auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
      const float a = std::max(c.a, 1e-6f);
      out[static_cast<size_t>(y * kSize + x)] =
          (ch(c.a) << 24) | (ch(c.r / a) << 16) | (ch(c.g / a) << 8) | ch(c.b / a);
    }
  return out;
}

}  // namespace app
