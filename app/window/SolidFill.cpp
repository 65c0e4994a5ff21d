// See-through rectangles copied out of a texture of one colour.
#include "app/window/SolidFill.h"

#include <algorithm>
#include <cstddef>

namespace app {

SolidFill::~SolidFill() {
  for (Kept& k : kept_)
    if (k.tex)
      SDL_DestroyTexture(k.tex);
}

SDL_Texture* SolidFill::texture(SDL_Renderer* r, int w, int h, uint32_t rgb) {
  for (Kept& k : kept_)
    if (k.tex && k.w == w && k.h == h && k.rgb == rgb) {
      k.used = calls_;
      return k.tex;
    }
  Kept& k = *std::min_element(std::begin(kept_), std::end(kept_),
                              [](const Kept& a, const Kept& b) { return a.used < b.used; });
  if (k.tex && (k.w != w || k.h != h)) {
    SDL_DestroyTexture(k.tex);
    k.tex = nullptr;
  }
  if (!k.tex) {
    // The output's own format when it is one of 32 bits without alpha (the fast blend needs it).
    Uint32 format = SDL_PIXELFORMAT_RGB888;
    if (SDL_Window* window = SDL_RenderGetWindow(r))
      format = SDL_GetWindowPixelFormat(window);
    if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_ALPHA(format))
      return nullptr;
    k.tex = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!k.tex)
      return nullptr;
    SDL_SetTextureBlendMode(k.tex, SDL_BLENDMODE_BLEND);
    k.w = w;
    k.h = h;
  }
  void* pixels = nullptr;
  int pitch = 0;
  Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
  SDL_QueryTexture(k.tex, &format, nullptr, nullptr, nullptr);
  SDL_PixelFormat* f = SDL_AllocFormat(format);
  if (!f || SDL_LockTexture(k.tex, nullptr, &pixels, &pitch) != 0) {
    if (f)
      SDL_FreeFormat(f);
    SDL_DestroyTexture(k.tex);
    k.tex = nullptr;
    return nullptr;
  }
  const Uint32 value =
      SDL_MapRGB(f, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  SDL_FreeFormat(f);
  for (int row = 0; row < h; ++row)
    std::fill_n(reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<ptrdiff_t>(row) * pitch),
                w, value);
  SDL_UnlockTexture(k.tex);
  k.rgb = rgb;
  k.used = calls_;
  return k.tex;
}

bool SolidFill::blend(SDL_Renderer* r, const SDL_FRect& rect, SDL_Color c) {
  ++calls_;
  if (c.a == 0 || c.a == 255)
    return false;
  // The pixels SDL fills for the rectangle: its corner and its size, each truncated (at least one).
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r, &sx, &sy);
  int ow = 0, oh = 0;
  if (sx <= 0 || sy <= 0 || SDL_GetRendererOutputSize(r, &ow, &oh) != 0)
    return false;
  const int px = static_cast<int>(rect.x * sx), py = static_cast<int>(rect.y * sy);
  const int pw = std::max(static_cast<int>(rect.w * sx), 1), ph = std::max(static_cast<int>(rect.h * sy), 1);
  if (px < 0 || py < 0 || pw > ow || ph > oh || pw * ph < kMinPixels)
    return false;
  const int band = std::min(oh, kBandRows);
  SDL_Texture* tex = texture(r, ow, band, (static_cast<uint32_t>(c.r) << 16) | (c.g << 8) | c.b);
  if (!tex)
    return false;
  SDL_SetTextureAlphaMod(tex, c.a);
  // Copied at its own size, a band of rows at a time: each destination a quarter pixel past whole
  // pixels, where SDL's truncation of its corner and size lands exactly.
  for (int y = py; y < py + ph; y += band) {
    const int rows = std::min(band, py + ph - y);
    const SDL_Rect src{0, 0, pw, rows};
    const SDL_FRect dst{(static_cast<float>(px) + 0.25f) / sx, (static_cast<float>(y) + 0.25f) / sy,
                        (static_cast<float>(pw) + 0.25f) / sx, (static_cast<float>(rows) + 0.25f) / sy};
    if (SDL_RenderCopyF(r, tex, &src, &dst) != 0)
      return false;
  }
  return true;
}

}  // namespace app
