// The window's icon, drawn in code: a mirror on a dark tile with a shot ricocheting off it (the
// same picture as the installed icon files).
#pragma once

#include <cstdint>
#include <vector>

namespace app {

class WindowIcon {
 public:
  static constexpr int kSize = 64;
  // kSize x kSize pixels, 0xAARRGGBB, row by row from the top.
  static std::vector<uint32_t> Pixels();
};

}  // namespace app
