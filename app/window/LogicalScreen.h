// The picture every part of the window works in: 720x1280 logical pixels (y down), letterboxed
// into the window at any size; the banner strip's height.
#pragma once

#include "game/GameScenes.h"

namespace app {

inline constexpr int kLogicalW = 720;
inline constexpr int kLogicalH = 1280;
inline constexpr float kBannerH = game::kBannerStrip * kLogicalH;

}  // namespace app
