// The window icon: a rounded tile (see-through corners) showing the mirror's light face, its
// brown back and the yellow shot.
#include <gtest/gtest.h>

#include "app/window/WindowIcon.h"

namespace {

TEST(WindowIcon, ARoundedTileWithTheMirrorAndTheShot) {
  const std::vector<uint32_t> px = app::WindowIcon::Pixels();
  const int n = app::WindowIcon::kSize;
  ASSERT_EQ(px.size(), static_cast<size_t>(n * n));
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y * n + x)]; };
  auto alpha = [](uint32_t p) { return p >> 24; };
  EXPECT_EQ(alpha(at(0, 0)), 0u) << "rounded corner";
  EXPECT_EQ(alpha(at(n - 1, n - 1)), 0u);
  EXPECT_EQ(alpha(at(n / 2, 2)), 255u) << "tile edge";
  // Colours present: light face (blue high), brown back (red over blue), yellow shot (red and green high,
  // blue low).
  bool face = false, back = false, shot = false;
  for (uint32_t p : px) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    face = face || (b > 230 && g > 200 && r > 150);
    back = back || (r > 140 && r < 180 && g > 90 && g < 115 && b < 75);
    shot = shot || (r > 240 && g > 200 && b < 90);
  }
  EXPECT_TRUE(face);
  EXPECT_TRUE(back);
  EXPECT_TRUE(shot);
}

}  // namespace
