// See-through rectangles on SDL's software renderer. SDL blends a filled rectangle with a
// division per channel and pixel; a texture without an alpha channel, copied at its own size with
// an alpha modulation, blends through a path with one multiply for two channels, about two and a
// half times as fast. A large see-through fill (a fade, the shade under a panel, an ad's
// backdrop) is drawn that way: copies out of a texture of one colour, as wide as the output and a
// band of rows high.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace app {

class SolidFill {
 public:
  // Fills of fewer output pixels than this are left to SDL's own fill.
  static constexpr int kMinPixels = 64 * 64;
  // The rows of the texture: a taller fill is copied band by band.
  static constexpr int kBandRows = 64;

  SolidFill() = default;
  ~SolidFill();  // before the renderer goes
  SolidFill(const SolidFill&) = delete;
  SolidFill& operator=(const SolidFill&) = delete;

  // Blends `c` over the output pixels SDL_RenderFillRectF fills for `rect` (logical pixels, at
  // `r`'s scale, letterbox and clip) with the same alpha, each channel within one step of SDL's
  // own blend. False where it draws nothing (an opaque or clear colour, a small rectangle or one
  // reaching off the output, an output it has no texture format for): fill it as ever then.
  bool blend(SDL_Renderer* r, const SDL_FRect& rect, SDL_Color c);

 private:
  // The texture of colour `rgb`, `w` x `h` pixels: kept, or one made (or coloured again) in place
  // of the one used longest ago.
  SDL_Texture* texture(SDL_Renderer* r, int w, int h, uint32_t rgb);

  struct Kept {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    uint32_t rgb = 0;
    uint64_t used = 0;  // the call that last used it
  };
  Kept kept_[2];  // a fade and a shade, or a shade and an ad's backdrop, in one frame
  uint64_t calls_ = 0;
};

}  // namespace app
