// Axis-aligned quads as rectangles: SDL's software renderer walks every pixel of each triangle's
// box to fill a quad, but fills a rectangle row by row at memory speed. A quad whose sides run
// along the axes (a wall, a floor cell, a straight stretch of line) is filled as the rectangle
// that covers exactly the pixels its two triangles would.
#pragma once

#include <SDL.h>

#include <vector>

namespace app {

// The rectangle, in logical pixels, that SDL_RenderFillRectF fills over exactly the output pixels
// the triangles (0, 1, 2) and (0, 2, 3) of `pts` cover at the renderer's scale (`sx`, `sy`); its
// width or height is 0 where they cover none. False where `pts` is not four corners of an
// axis-aligned rectangle (corners a rounding error apart count as aligned).
bool QuadAsRect(const std::vector<SDL_FPoint>& pts, float sx, float sy, SDL_FRect* rect);

// The box round `pts`, grown by `pad` on every side (empty for no points).
SDL_FRect BoxAround(const std::vector<SDL_FPoint>& pts, float pad = 0);

}  // namespace app
