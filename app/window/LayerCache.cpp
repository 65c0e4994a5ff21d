// Keeping, checking and making the picture of the items that stand still.
#include "app/window/LayerCache.h"

#include <algorithm>
#include <cmath>

namespace app {

LayerCache::~LayerCache() {
  if (tex_)
    SDL_DestroyTexture(tex_);
}

void LayerCache::clear() {
  cached_.clear();
  last_.clear();
}

namespace {

// The picture is made at the renderer's whole output size with the same logical size, letterbox
// and scale as the window, so its pixels are the ones the items would paint there, and copying it
// scales nothing.
void PixelSize(SDL_Renderer* r, int* w, int* h) {
  if (SDL_GetRendererOutputSize(r, w, h) != 0)
    *w = *h = 0;
}

}  // namespace

bool LayerCache::rebuild(SDL_Renderer* r, int logicalW, int logicalH, const std::vector<DrawItem>& items,
                         size_t n) {
  int w = 0, h = 0;
  PixelSize(r, &w, &h);
  if (w <= 0 || h <= 0)
    return false;
  if (!tex_ || w != texW_ || h != texH_) {
    if (tex_)
      SDL_DestroyTexture(tex_);
    tex_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    texW_ = w;
    texH_ = h;
    if (!tex_)
      return false;
    SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_NONE);  // the picture is opaque: a plain copy
  }
  if (SDL_SetRenderTarget(r, tex_) != 0)
    return false;
  SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  for (size_t i = 0; i < n; ++i)
    items[i].paint();
  SDL_SetRenderTarget(r, nullptr);  // back to the window, with its logical size
  cached_.clear();
  for (size_t i = 0; i < n; ++i)
    cached_.push_back(items[i].look);
  ++rebuilds_;
  return true;
}

void LayerCache::draw(SDL_Renderer* r, int logicalW, int logicalH, const std::vector<DrawItem>& items) {
  // The leading items that show what they showed last frame, and whether the picture still holds.
  size_t still = 0;
  while (still < items.size() && still < last_.size() && items[still].look == last_[still])
    ++still;
  int w = 0, h = 0;
  PixelSize(r, &w, &h);
  bool holds = !cached_.empty() && cached_.size() <= items.size() && w == texW_ && h == texH_;
  for (size_t i = 0; holds && i < cached_.size(); ++i)
    holds = items[i].look == cached_[i];
  if (!holds)
    cached_.clear();
  // A longer run stands still: the picture is made again to hold it.
  if (still > cached_.size() && !rebuild(r, logicalW, logicalH, items, still))
    cached_.clear();
  size_t from = 0;
  if (!cached_.empty()) {
    // Pixel for pixel over the whole output (letterbox bars included), then the logical size again.
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_RenderCopy(r, tex_, nullptr, nullptr);
    SDL_RenderSetLogicalSize(r, logicalW, logicalH);
    from = cached_.size();
  }
  for (size_t i = from; i < items.size(); ++i)
    items[i].paint();
  last_.clear();
  for (const DrawItem& it : items)
    last_.push_back(it.look);
}

}  // namespace app
