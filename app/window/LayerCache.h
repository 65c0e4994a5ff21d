// The picture of what has not changed, kept in a texture: a frame is a list of items in drawing
// order, each with a number for what it shows and the box it may paint in. The items that showed
// the same in the previous frame go into the picture, drawn once at the window's pixel size, as
// long as no moving item before them in the order overlaps them (what a moving item covers must
// still cover it; what lies over it must still lie over it). Later frames copy the picture and
// paint only the moving items. When a held item changes, or a moving item comes to overlap a
// later held one, the picture is mended: only the box round what changed is painted again (all
// of it when the window's size changed). A moving frame
// (a bullet in flight, an enemy fading) thus costs one copy and the moving parts instead of every
// wall, floor and label.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace app {

struct DrawItem {
  uint64_t look;  // what the item shows: equal numbers, equal pictures
  SDL_FRect box;  // where it may paint, in logical pixels (at least)
  std::function<void()> paint;
};

class LayerCache {
 public:
  LayerCache() = default;
  ~LayerCache();
  LayerCache(const LayerCache&) = delete;
  LayerCache& operator=(const LayerCache&) = delete;

  // Paints `items` on `renderer` (logical size `logicalW` x `logicalH`, drawing on the window):
  // the picture of the items standing still where it holds, then the moving ones. Every pixel
  // of the output is painted (the picture covers the whole output), or none when `items` is
  // drawn without a picture.
  void draw(SDL_Renderer* renderer, int logicalW, int logicalH, const std::vector<DrawItem>& items);
  // Forgets the picture.
  void clear();

  // How many items the picture holds now, how often it was painted again (in part or whole), and
  // how often whole.
  size_t cachedItems() const { return cached_.size(); }
  long rebuilds() const { return rebuilds_; }
  long wholeRebuilds() const { return whole_; }

 private:
  // Which of `items` the picture holds (in the order it was painted); the boxes of the held items
  // that are gone go to `gone`.
  std::vector<bool> held(const std::vector<DrawItem>& items, std::vector<SDL_FRect>* gone) const;
  // Makes the picture hold the items of `take`, painting again only within `dirty` (the whole
  // picture when `all`).
  bool update(SDL_Renderer* renderer, int logicalW, int logicalH, const std::vector<DrawItem>& items,
              const std::vector<bool>& take, SDL_FRect dirty, bool all);

  SDL_Texture* tex_ = nullptr;
  int texW_ = 0, texH_ = 0;
  std::vector<uint64_t> cached_;  // the looks of the items in the picture, in drawing order
  std::vector<SDL_FRect> boxes_;  // and their boxes
  std::vector<uint64_t> last_;    // the looks of the previous frame's items, sorted
  long rebuilds_ = 0;
  long whole_ = 0;
};

}  // namespace app
