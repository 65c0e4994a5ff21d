// Keeping the window's picture and mending it where items changed.
#include "app/window/LayerCache.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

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

// Whole logical pixels round `b`, with a margin for the pixels at its edges.
SDL_Rect Snapped(const SDL_FRect& b) {
  const int x0 = static_cast<int>(std::floor(b.x)) - 2, y0 = static_cast<int>(std::floor(b.y)) - 2;
  const int x1 = static_cast<int>(std::ceil(b.x + b.w)) + 2, y1 = static_cast<int>(std::ceil(b.y + b.h)) + 2;
  return {x0, y0, x1 - x0, y1 - y0};
}

float Area(const SDL_FRect& a) {
  return Empty(a) ? 0 : a.w * a.h;
}

// Adds `b` to `boxes`, merging every box it overlaps where the box round both is no larger than
// the two (two places of a moving part; not the two arms of a bent line); past `max` boxes, one
// box round all. Boxes may overlap: each is mended whole on its own.
void AddBox(std::vector<SDL_FRect>* boxes, SDL_FRect b, size_t max) {
  if (Empty(b))
    return;
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < boxes->size(); ++i)
      if (Overlap((*boxes)[i], b) && Area(Union((*boxes)[i], b)) <= Area((*boxes)[i]) + Area(b)) {
        b = Union(b, (*boxes)[i]);
        boxes->erase(boxes->begin() + static_cast<long>(i));
        merged = true;
        break;
      }
  }
  boxes->push_back(b);
  if (boxes->size() > max) {
    SDL_FRect all{0, 0, 0, 0};
    for (const SDL_FRect& x : *boxes)
      all = Union(all, x);
    boxes->assign(1, all);
  }
}

// Whether `it` may paint within `area`.
bool Reaches(const DrawItem& it, const SDL_FRect& area) {
  if (it.parts.empty())
    return Overlap(it.box, area);
  return std::any_of(it.parts.begin(), it.parts.end(),
                     [&area](const SDL_FRect& p) { return Overlap(p, area); });
}

using Looks = std::vector<std::pair<uint64_t, SDL_FRect>>;

// The looks and boxes of the first `count` items (an entry for each part where an item has
// parts), by look.
Looks SortedLooks(const std::vector<DrawItem>& items, size_t count) {
  Looks out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (items[i].parts.empty())
      out.push_back({items[i].look, items[i].box});
    for (const SDL_FRect& part : items[i].parts)
      out.push_back({items[i].look, part});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// The boxes of what is new in `now` and of what is gone from `last` (both by look, walked side by
// side), merged as AddBox does; `changed` gets their area.
std::vector<SDL_FRect> ChangedBoxes(const Looks& now, const Looks& last, size_t max, float* changed) {
  std::vector<SDL_FRect> boxes;
  size_t a = 0, b = 0;
  while (a < now.size() || b < last.size()) {
    if (b == last.size() || (a < now.size() && now[a].first < last[b].first)) {
      AddBox(&boxes, now[a++].second, max);
    } else if (a == now.size() || last[b].first < now[a].first) {
      AddBox(&boxes, last[b++].second, max);
    } else {
      ++a;
      ++b;
    }
  }
  *changed = 0;
  for (const SDL_FRect& box : boxes)
    *changed += box.w * box.h;
  return boxes;
}

}  // namespace

LayerCache::~LayerCache() {
  if (tex_)
    SDL_DestroyTexture(tex_);
  if (base_)
    SDL_DestroyTexture(base_);
}

void LayerCache::clear() {
  valid_ = false;
  copiedLast_ = false;
  overLast_ = false;
  splitLast_ = inPlaceLast_ = false;
  last_.clear();
  lastAll_.clear();
  baseLooks_.clear();
}

SDL_Texture* LayerCache::makeTarget(SDL_Renderer* r, int w, int h) {
  // In the window's own pixel format where it has one, so the copy is a plain one.
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  if (SDL_Window* window = SDL_RenderGetWindow(r))
    if (const Uint32 f = SDL_GetWindowPixelFormat(window); f != SDL_PIXELFORMAT_UNKNOWN)
      format = f;
  SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t)
    t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (t)
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);  // the pictures are opaque: a plain copy
  return t;
}

void LayerCache::paintWhole(SDL_Renderer* r, int logicalW, int logicalH, const std::vector<DrawItem>& items,
                            size_t count) {
  // The leading items that showed the same last frame.
  size_t k = 0;
  while (k < count &&
         std::binary_search(last_.begin(), last_.end(), std::pair<uint64_t, SDL_FRect>{items[k].look, {}},
                            [](const auto& a, const auto& b) { return a.first < b.first; }))
    ++k;
  bool based = false;
  if (k > 0 && (base_ || (base_ = makeTarget(r, texW_, texH_)))) {
    bool holds = baseLooks_.size() == k;
    for (size_t i = 0; holds && i < k; ++i)
      holds = baseLooks_[i] == items[i].look;
    if (!holds && SDL_SetRenderTarget(r, base_) == 0) {
      SDL_RenderSetLogicalSize(r, logicalW, logicalH);
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      SDL_RenderClear(r);
      baseLooks_.clear();
      for (size_t i = 0; i < k; ++i) {
        items[i].paint();
        baseLooks_.push_back(items[i].look);
      }
      ++baseMade_;
      holds = true;
    }
    SDL_SetRenderTarget(r, tex_);
    if (holds) {
      SDL_RenderSetLogicalSize(r, 0, 0);
      SDL_RenderCopy(r, base_, nullptr, nullptr);
      based = true;
    }
    SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  }
  if (!based) {
    k = 0;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
  }
  for (size_t i = k; i < count; ++i)
    items[i].paint();
}

size_t LayerCache::chooseSplit(const std::vector<DrawItem>& items, float area, bool* free) {
  std::vector<std::pair<uint64_t, SDL_FRect>> all;
  all.reserve(items.size());
  for (const DrawItem& it : items)
    all.push_back({it.look, it.box});
  const auto byLook = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::sort(all.begin(), all.end(), byLook);
  // The boxes of the large items gone since the last frame.
  std::vector<SDL_FRect> goneLarge;
  size_t a = 0, b = 0;
  while (b < lastAll_.size()) {
    if (a < all.size() && all[a].first < lastAll_[b].first) {
      ++a;
    } else if (a == all.size() || lastAll_[b].first < all[a].first) {
      const SDL_FRect& box = lastAll_[b++].second;
      if (box.w * box.h > area / 2)
        goneLarge.push_back(box);
    } else {
      ++a;
      ++b;
    }
  }
  // The first large item that is new, and whether it changed in place (a large item of the same
  // box is gone).
  size_t at = items.size();
  bool inPlace = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& it = items[i];
    if (std::binary_search(lastAll_.begin(), lastAll_.end(), std::pair<uint64_t, SDL_FRect>{it.look, {}},
                           byLook))
      continue;
    if (it.box.w * it.box.h > area / 2) {
      at = i;
      inPlace = std::any_of(goneLarge.begin(), goneLarge.end(), [&it](const SDL_FRect& g) {
        return g.x == it.box.x && g.y == it.box.y && g.w == it.box.w && g.h == it.box.h;
      });
      break;
    }
  }
  // Painted over the kept picture while it goes on changing in place frame after frame (a fade);
  // a single change is painted into the picture, unless what lies under it is painted whole anyway
  // (a new scene under a fade-in; `free`: the caller sees to that).
  *free = !(inPlace && (splitLast_ || inPlaceLast_));
  inPlaceLast_ = inPlace;
  lastAll_ = std::move(all);
  return at;
}

bool LayerCache::ensureTexture(SDL_Renderer* r) {
  // The picture is the renderer's whole output, painted with the window's logical size, letterbox
  // and scale, so its pixels are the ones the items would paint there and copying it scales nothing.
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0)
    return false;
  if (tex_ && w == texW_ && h == texH_)
    return true;
  if (tex_)
    SDL_DestroyTexture(tex_);
  if (base_)
    SDL_DestroyTexture(base_);
  base_ = nullptr;
  baseLooks_.clear();
  tex_ = makeTarget(r, w, h);
  texW_ = w;
  texH_ = h;
  valid_ = false;
  return tex_ != nullptr;
}

void LayerCache::draw(SDL_Renderer* r, int logicalW, int logicalH, const std::vector<DrawItem>& items,
                      bool windowKept, bool allKept, bool hidden) {
  const float area = static_cast<float>(logicalW * logicalH);
  // What the picture keeps this frame (all items, or those under a fade) and what changed in it.
  bool free = false;
  const size_t at = chooseSplit(items, area, &free);
  size_t count = allKept ? items.size() : at;
  Looks now = SortedLooks(items, count);
  float changed = 0;
  std::vector<SDL_FRect> boxes = ChangedBoxes(now, last_, kMaxBoxes, &changed);
  if (count < items.size() && free && changed <= area / 2) {
    // Only painted over the picture where the picture is painted whole anyway.
    count = items.size();
    now = SortedLooks(items, count);
    boxes = ChangedBoxes(now, last_, kMaxBoxes, &changed);
  }
  splitLast_ = count < items.size();
  over_.clear();
  for (size_t i = count; i < items.size(); ++i)
    over_.push_back(items[i].paint);

  if (!ensureTexture(r) || SDL_SetRenderTarget(r, tex_) != 0) {
    valid_ = false;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const DrawItem& it : items)
      it.paint();
    last_ = std::move(now);
    copiedLast_ = false;
    over_.clear();
    return;
  }
  SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  // The boxes mended this frame, in logical pixels; whole when the picture was painted whole.
  std::vector<SDL_Rect> copied;
  bool whole = true;
  if (!valid_) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (size_t i = 0; i < count; ++i)
      items[i].paint();
    ++whole_;
    lastShare_ = 1;
    valid_ = true;
  } else {
    if (changed > area / 2) {
      paintWhole(r, logicalW, logicalH, items, count);
      boxes.clear();
      ++whole_;
    }
    float mended = boxes.empty() && changed > area / 2 ? area : 0;
    for (const SDL_FRect& box : boxes) {
      const SDL_Rect clip = Snapped(box);
      const SDL_FRect area{static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
                           static_cast<float>(clip.h)};
      copied.push_back(clip);
      SDL_RenderSetClipRect(r, &clip);
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      SDL_RenderFillRect(r, &clip);
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
      for (size_t i = 0; i < count; ++i)
        if (Reaches(items[i], area))
          items[i].paint();
      mended += area.w * area.h;
    }
    SDL_RenderSetClipRect(r, nullptr);
    if (!boxes.empty())
      ++mends_;
    whole = changed > area / 2;
    lastShare_ = mended / area;
  }
  SDL_SetRenderTarget(r, nullptr);  // back to the window, with its logical size
  if (hidden) {
    SDL_RenderSetLogicalSize(r, logicalW, logicalH);
    copiedLast_ = false;
    overLast_ = !over_.empty();
    last_ = std::move(now);
    return;
  }
  // Pixel for pixel over the whole output (letterbox bars included), then the logical size again.
  SDL_Rect view{0, 0, 0, 0};
  float sx = 1, sy = 1;
  SDL_RenderGetViewport(r, &view);
  SDL_RenderGetScale(r, &sx, &sy);
  SDL_RenderSetLogicalSize(r, 0, 0);
  // The window holds the kept picture where it shows the last frame and nothing was painted
  // over it.
  if (windowKept && copiedLast_ && !overLast_ && over_.empty() && !whole) {
    // Only what was mended: the output pixels round each box (any more is the same picture).
    for (const SDL_Rect& c : copied) {
      const int x0 = std::max(0, static_cast<int>(std::floor((static_cast<float>(view.x + c.x)) * sx)) - 2);
      const int y0 = std::max(0, static_cast<int>(std::floor((static_cast<float>(view.y + c.y)) * sy)) - 2);
      const int x1 =
          std::min(texW_, static_cast<int>(std::ceil(static_cast<float>(view.x + c.x + c.w) * sx)) + 2);
      const int y1 =
          std::min(texH_, static_cast<int>(std::ceil(static_cast<float>(view.y + c.y + c.h) * sy)) + 2);
      if (x1 <= x0 || y1 <= y0)
        continue;
      const SDL_Rect px{x0, y0, x1 - x0, y1 - y0};
      SDL_RenderCopy(r, tex_, &px, &px);
    }
    ++partialCopies_;
  } else {
    SDL_RenderCopy(r, tex_, nullptr, nullptr);
  }
  copiedLast_ = true;
  SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  for (const auto& paint : over_)
    paint();
  if (!over_.empty())
    ++overPaints_;
  overLast_ = !over_.empty();
  last_ = std::move(now);
}

bool LayerCache::copyPicture(SDL_Renderer* r, SDL_Texture* target, int logicalW, int logicalH) {
  if (!valid_ || !tex_ || SDL_SetRenderTarget(r, target) != 0)
    return false;
  SDL_RenderSetLogicalSize(r, 0, 0);
  SDL_RenderCopy(r, tex_, nullptr, nullptr);
  SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  for (const auto& paint : over_)
    paint();
  SDL_SetRenderTarget(r, nullptr);
  SDL_RenderSetLogicalSize(r, logicalW, logicalH);
  return true;
}

}  // namespace app
