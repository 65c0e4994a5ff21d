// The window's picture, kept in a texture between frames and mended only where something
// changed: a frame is a list of items in drawing order, each with a number for what it shows and
// the box it may paint in. The boxes of the items that are new or gone since the last frame (a
// bullet where it was and where it is, a label whose text changed) are painted again, each
// clipped to those boxes, with every item that reaches into them, in order; the rest of the
// picture (walls, floor, frame, labels) stays as it was drawn. The texture is then copied to the
// window. A moving frame thus costs one copy and the moving parts instead of every wall, floor
// and label, and a full-screen panel or ad over a small moving part costs only that part's box.
// Where most of the picture changes once (a panel over the whole screen shows up), the leading
// items that did not change are kept as a second picture (the base): the frame is then that copy
// and the items from the first changed one on. Where an item over the whole screen changes frame
// after frame in place (a fade: a translucent panel whose alpha runs down), the picture keeps only
// the items under it, mended as ever, and that item and those after it are painted over the copy
// on the window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace app {

struct DrawItem {
  uint64_t look;  // what the item shows: equal numbers, equal pictures
  SDL_FRect box;  // where it may paint, in logical pixels (at least)
  std::function<void()> paint;
  // Finer than `box` where given: boxes within it whose union holds every pixel it paints (the
  // segments of a bent line), so a change is mended along them only.
  std::vector<SDL_FRect> parts = {};
  // Paints every pixel of the picture opaquely: whatever comes before it is hidden.
  bool coversAll = false;
};

class LayerCache {
 public:
  // More separate changed boxes than this are mended as one box round them all.
  static constexpr size_t kMaxBoxes = 16;

  LayerCache() = default;
  ~LayerCache();
  LayerCache(const LayerCache&) = delete;
  LayerCache& operator=(const LayerCache&) = delete;

  // Paints the frame of `items` on `renderer` (logical size `logicalW` x `logicalH`, drawing on
  // the window): mends the kept picture where items changed and copies it, covering every pixel
  // of the output. Without a texture (a renderer that has none) every item is painted.
  // Where `windowKept` is true the window still shows the last picture this drew (a renderer
  // drawing into the window's own memory, with nothing drawn over it since): then only the
  // mended boxes are copied. `allKept`: the picture keeps every item, nothing is painted over it
  // (the frame is kept for a cross-fade). `hidden`: the window's picture is covered whole by what
  // is drawn next (an opaque cross-fade): the kept picture is mended, nothing is drawn on the window.
  void draw(SDL_Renderer* renderer, int logicalW, int logicalH, const std::vector<DrawItem>& items,
            bool windowKept = false, bool allKept = false, bool hidden = false);
  // Paints the last frame drawn into `target` (a texture of the renderer's output size): the kept
  // picture and what was painted over it. False when there is no such frame.
  bool copyPicture(SDL_Renderer* renderer, SDL_Texture* target, int logicalW, int logicalH);
  // Forgets the picture: the next frame is painted whole.
  void clear();

  // How often the picture was painted whole, and how often mended in part; the share of the
  // logical area mended last frame (0 to 1, more where boxes overlap).
  long wholePaints() const { return whole_; }
  long basesMade() const { return baseMade_; }
  long mends() const { return mends_; }
  long partialCopies() const { return partialCopies_; }
  // Frames with items painted over the kept picture (a fade running).
  long overPaints() const { return overPaints_; }
  float lastMendedShare() const { return lastShare_; }

 private:
  bool ensureTexture(SDL_Renderer* renderer);
  // Paints the whole picture of the first `count` items: the base (made again when it does not
  // hold the leading unchanged items) and the items after it.
  void paintWhole(SDL_Renderer* renderer, int logicalW, int logicalH, const std::vector<DrawItem>& items,
                  size_t count);
  // How many of `items` the picture may keep: all, or those under a large item that is new (on a
  // logical picture of `area` pixels). `free`: only if the picture is painted whole anyway; else
  // the item changes in place frame after frame and is painted over the picture regardless.
  size_t chooseSplit(const std::vector<DrawItem>& items, float area, bool* free);
  SDL_Texture* makeTarget(SDL_Renderer* renderer, int w, int h);

  SDL_Texture* tex_ = nullptr;
  int texW_ = 0, texH_ = 0;
  bool valid_ = false;                                   // the texture holds the last frame
  bool copiedLast_ = false;                              // the last frame was copied out of it
  std::vector<std::pair<uint64_t, SDL_FRect>> last_;     // the looks and boxes the picture holds, by look
  std::vector<std::pair<uint64_t, SDL_FRect>> lastAll_;  // every item of the last frame, by look
  std::vector<std::function<void()>> over_;              // painted over the copy this frame
  bool overLast_ = false;                                // the last frame painted over the copy
  bool splitLast_ = false;                               // ... as the picture kept only what lies under it
  bool inPlaceLast_ = false;                             // a large item changed in place last frame
  SDL_Texture* base_ = nullptr;
  std::vector<uint64_t> baseLooks_;  // the leading items the base holds
  long whole_ = 0;
  long baseMade_ = 0;
  long mends_ = 0;
  long partialCopies_ = 0;
  long overPaints_ = 0;
  float lastShare_ = 0;
};

}  // namespace app
