// The picture of what stands still, on SDL's software renderer drawing into a surface (no
// display needed): every frame looks exactly as if each item were painted, the picture holds the
// leading items that stand still and is made again only when one of them changes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "app/window/LayerCache.h"

namespace {

constexpr int kLogicalW = 720, kLogicalH = 1280;

// A renderer on a surface of `w` x `h` pixels with the window's logical size.
struct SurfaceRenderer {
  SurfaceRenderer(int w, int h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_RenderSetLogicalSize(renderer, kLogicalW, kLogicalH);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }
  ~SurfaceRenderer() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> out(static_cast<size_t>(surface->w) * surface->h);
    for (int y = 0; y < surface->h; ++y)
      std::memcpy(&out[static_cast<size_t>(y) * surface->w],
                  static_cast<const char*>(surface->pixels) + y * surface->pitch,
                  static_cast<size_t>(surface->w) * 4);
    return out;
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

struct Box {
  float x, y, w, h;
  SDL_Color c;
};

// The items of a frame: a background, a wall, a translucent floor patch, a moving bullet, and a
// label over everything.
std::vector<app::DrawItem> Frame(SDL_Renderer* r, const std::vector<Box>& boxes) {
  std::vector<app::DrawItem> items;
  for (const Box& b : boxes) {
    uint64_t look = 1469598103934665603ull;
    for (float v : {b.x, b.y, b.w, b.h, static_cast<float>(b.c.r), static_cast<float>(b.c.a)})
      look = (look ^ static_cast<uint64_t>(v * 16)) * 1099511628211ull;
    items.push_back({look, [r, b] {
                       SDL_SetRenderDrawColor(r, b.c.r, b.c.g, b.c.b, b.c.a);
                       const SDL_FRect rect{b.x, b.y, b.w, b.h};
                       SDL_RenderFillRectF(r, &rect);
                     }});
  }
  return items;
}

struct CacheCase {
  const char* name;
  int w, h;  // the surface: the window's pixels
};

std::ostream& operator<<(std::ostream& os, const CacheCase& c) {
  return os << c.name << " " << c.w << "x" << c.h;
}

TEST(LayerCache, EveryFrameLooksAsIfAllWerePaintedAndThePictureIsMadeOnlyWhenWhatItHoldsChanges) {
  const CacheCase cases[] = {{"exact 9:16", 450, 810}, {"letterboxed", 500, 700}, {"tall", 300, 900}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    SurfaceRenderer cached(c.w, c.h), plain(c.w, c.h);
    app::LayerCache cache;
    long rebuildsWhileMoving = -1;
    for (int frame = 0; frame < 40; ++frame) {
      // The wall changes colour at frame 20 (the picture must be made again); the bullet moves on.
      const SDL_Color wall = frame < 20 ? SDL_Color{90, 90, 110, 255} : SDL_Color{120, 60, 60, 255};
      const std::vector<Box> boxes = {
          {0, 0, kLogicalW, kLogicalH, {20, 23, 31, 255}},
          {40, 200, 640, 60, wall},
          {100, 400, 500, 500, {200, 200, 255, 90}},
          {static_cast<float>(100 + 13 * frame), 600, 24, 24, {255, 220, 80, 255}},
          {200, 1000, 320, 80, {250, 250, 250, 200}},
      };
      for (SurfaceRenderer* s : {&cached, &plain}) {
        SDL_SetRenderDrawColor(s->renderer, 0, 0, 0, 255);
        SDL_RenderClear(s->renderer);
      }
      cache.draw(cached.renderer, kLogicalW, kLogicalH, Frame(cached.renderer, boxes));
      for (const auto& it : Frame(plain.renderer, boxes))
        it.paint();
      SDL_RenderPresent(cached.renderer);
      SDL_RenderPresent(plain.renderer);
      ASSERT_EQ(cached.pixels(), plain.pixels()) << "frame " << frame;
      if (frame == 19)
        rebuildsWhileMoving = cache.rebuilds();
      if (frame >= 2 && frame < 20) {
        EXPECT_EQ(cache.cachedItems(), 3u) << "the background, the wall and the floor: not the bullet";
      }
    }
    EXPECT_EQ(rebuildsWhileMoving, 1) << "made once while only the bullet moved";
    EXPECT_EQ(cache.rebuilds(), 3) << "after the wall changed: made of what still stood, then whole again";
  }
}

}  // namespace
