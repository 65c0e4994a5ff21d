// The picture of what has not changed, kept in a texture: a frame is a list of items in drawing
// order, each with a number for what it shows. The leading items that showed the same in the
// previous frame are drawn once into a texture at the window's pixel size; later frames copy that
// texture and paint only the items after it. When one of the cached items changes the picture is
// dropped and made again once the items stand still. A moving frame (a bullet in flight, an enemy
// fading) thus costs one copy and the moving parts instead of every wall, floor and label.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace app {

struct DrawItem {
  uint64_t look;  // what the item shows: equal numbers, equal pictures
  std::function<void()> paint;
};

class LayerCache {
 public:
  LayerCache() = default;
  ~LayerCache();
  LayerCache(const LayerCache&) = delete;
  LayerCache& operator=(const LayerCache&) = delete;

  // Paints `items` on `renderer` (logical size `logicalW` x `logicalH`, drawing on the window):
  // the cached picture of the leading items where it still holds, then the rest.
  void draw(SDL_Renderer* renderer, int logicalW, int logicalH, const std::vector<DrawItem>& items);
  // Forgets the picture (a new scene, a lost texture).
  void clear();

  // How many leading items the picture holds now, and how often it was made.
  size_t cachedItems() const { return cached_.size(); }
  long rebuilds() const { return rebuilds_; }

 private:
  bool rebuild(SDL_Renderer* renderer, int logicalW, int logicalH, const std::vector<DrawItem>& items,
               size_t n);

  SDL_Texture* tex_ = nullptr;
  int texW_ = 0, texH_ = 0;
  std::vector<uint64_t> cached_;  // the looks of the items in the picture
  std::vector<uint64_t> last_;    // the looks of the previous frame's items
  long rebuilds_ = 0;
};

}  // namespace app
