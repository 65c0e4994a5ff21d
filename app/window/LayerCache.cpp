// Keeping, checking and mending the picture of the items that stand still.
#include "app/window/LayerCache.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The picture is made at the renderer's whole output size with the same logical size, letterbox
// and scale as the window, so its pixels are the ones the items would paint there, and copying it
// scales nothing.
void PixelSize(SDL_Renderer* r, int* w, int* h) {
  if (SDL_GetRendererOutputSize(r, w, h) != 0)
    *w = *h = 0;
}

bool Empty(const SDL_FRect& a) {
  return a.w <= 0 || a.h <= 0;
}

bool Overlap(const SDL_FRect& a, const SDL_FRect& b) {
  return !Empty(a) && !Empty(b) && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_FRect Union(const SDL_FRect& a, const SDL_FRect& b) {
  if (Empty(a))
    return b;
  if (Empty(b))
    return a;
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

LayerCache::~LayerCache() {
  if (tex_)
    SDL_DestroyTexture(tex_);
}

void LayerCache::clear() {
  cached_.clear();
  boxes_.clear();
  last_.clear();
}

std::vector<bool> LayerCache::held(const std::vector<DrawItem>& items, std::vector<SDL_FRect>* gone) const {
  std::vector<bool> in(items.size(), false);
  size_t i = 0;
  for (size_t k = 0; k < cached_.size(); ++k) {
    size_t j = i;
    while (j < items.size() && items[j].look != cached_[k])
      ++j;
    if (j == items.size()) {
      gone->push_back(boxes_[k]);  // not there any more (or not in the order it was painted)
      continue;
    }
    in[j] = true;
    i = j + 1;
  }
  return in;
}

bool LayerCache::update(SDL_Renderer* r, int logicalW, int logicalH, const std::vector<DrawItem>& items,
                        const std::vector<bool>& take, SDL_FRect dirty, bool all) {
  int w = 0, h = 0;
  PixelSize(r, &w, &h);
  if (w <= 0 || h <= 0)
    return false;
  if (!tex_ || w != texW_ || h != texH_) {
    if (tex_)
      SDL_DestroyTexture(tex_);
    // In the window's own pixel format where it has one, so the copy is a plain one.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_Window* window = SDL_RenderGetWindow(r))
      if (const Uint32 f = SDL_GetWindowPixelFormat(window); f != SDL_PIXELFORMAT_UNKNOWN)
        format = f;
    tex_ = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!tex_)
      tex_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    texW_ = w;
    texH_ = h;
    if (!tex_)
      return false;
    SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_NONE);  // the picture is opaque: a plain copy
    all = true;
  }
  if (SDL_SetRenderTarget(r, tex_) != 0)
    return false;
  SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  if (all) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
  } else {
    // Only the box round what changed, with a margin for the pixels at its edges.
    const int x0 = static_cast<int>(std::floor(dirty.x)) - 2, y0 = static_cast<int>(std::floor(dirty.y)) - 2;
    const int x1 = static_cast<int>(std::ceil(dirty.x + dirty.w)) + 2;
    const int y1 = static_cast<int>(std::ceil(dirty.y + dirty.h)) + 2;
    const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
    dirty = {static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
             static_cast<float>(clip.h)};
    SDL_RenderSetClipRect(r, &clip);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderFillRect(r, &clip);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  }
  cached_.clear();
  boxes_.clear();
  for (size_t i = 0; i < items.size(); ++i)
    if (take[i]) {
      if (all || Overlap(items[i].box, dirty))
        items[i].paint();
      cached_.push_back(items[i].look);
      boxes_.push_back(items[i].box);
    }
  SDL_RenderSetClipRect(r, nullptr);
  SDL_SetRenderTarget(r, nullptr);  // back to the window, with its logical size
  ++rebuilds_;
  if (all)
    ++whole_;
  return true;
}

void LayerCache::draw(SDL_Renderer* r, int logicalW, int logicalH, const std::vector<DrawItem>& items) {
  std::vector<SDL_FRect> gone;
  std::vector<bool> in = held(items, &gone);
  // What goes into the picture: each item that showed the same last frame, unless a moving item
  // before it overlaps it (what covers it must still cover it).
  std::vector<bool> take(items.size(), false);
  std::vector<SDL_FRect> moving;
  for (size_t i = 0; i < items.size(); ++i) {
    const bool still = std::binary_search(last_.begin(), last_.end(), items[i].look);
    const bool covered = std::any_of(moving.begin(), moving.end(),
                                     [&](const SDL_FRect& m) { return Overlap(m, items[i].box); });
    if (still && !covered)
      take[i] = true;
    else
      moving.push_back(items[i].box);
  }
  // Held items that no longer go in, and items that come in: the picture changes within their
  // boxes only.
  SDL_FRect dirty{0, 0, 0, 0};
  for (const SDL_FRect& g : gone)
    dirty = Union(dirty, g);
  for (size_t i = 0; i < items.size(); ++i)
    if (in[i] != take[i])
      dirty = Union(dirty, items[i].box);
  int w = 0, h = 0;
  PixelSize(r, &w, &h);
  const bool resized = w != texW_ || h != texH_;  // the window changed size: the picture no longer fits
  const bool any = std::find(take.begin(), take.end(), true) != take.end();
  bool pictured = !cached_.empty() && !resized && Empty(dirty);
  if (any && (resized || !Empty(dirty) || cached_.empty()))
    pictured = update(r, logicalW, logicalH, items, take, dirty, resized || cached_.empty());
  else if (!any)
    pictured = false;
  if (pictured) {
    in = take;
    // Pixel for pixel over the whole output (letterbox bars included), then the logical size again.
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_RenderCopy(r, tex_, nullptr, nullptr);
    SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  } else {
    cached_.clear();
    boxes_.clear();
    in.assign(items.size(), false);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (!in[i])
      items[i].paint();
  last_.clear();
  for (const DrawItem& it : items)
    last_.push_back(it.look);
  std::sort(last_.begin(), last_.end());
}

}  // namespace app
