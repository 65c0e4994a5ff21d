// The kept picture, on SDL's software renderer drawing into a surface (no display needed): every
// frame looks exactly as if each item were painted (also while a moving item passes under a label
// drawn after it, when a wall changes colour, and through a full-screen fade with a strip drawn
// over it), and only the boxes round what changed are painted again (a fade running frame after
// frame is painted over the kept picture, which goes on being mended under it). The picture kept
// for a cross-fade is the frame the window shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "app/window/LayerCache.h"
#include "tests/app/SurfaceRenderer.h"

namespace {

constexpr int kLogicalW = 720, kLogicalH = 1280;

struct Box {
  float x, y, w, h;
  SDL_Color c;
};

// The items of a frame, each a box.
std::vector<app::DrawItem> Frame(SDL_Renderer* r, const std::vector<Box>& boxes) {
  std::vector<app::DrawItem> items;
  for (const Box& b : boxes) {
    uint64_t look = 1469598103934665603ull;
    for (float v : {b.x, b.y, b.w, b.h, static_cast<float>(b.c.r), static_cast<float>(b.c.a)})
      look = (look ^ static_cast<uint64_t>(v * 16)) * 1099511628211ull;
    items.push_back({look, SDL_FRect{b.x, b.y, b.w, b.h}, [r, b] {
                       SDL_SetRenderDrawColor(r, b.c.r, b.c.g, b.c.b, b.c.a);
                       const SDL_FRect rect{b.x, b.y, b.w, b.h};
                       SDL_RenderFillRectF(r, &rect);
                     }});
  }
  return items;
}

// The picture the cache keeps for a cross-fade, read back from a texture of the window's size;
// empty when the cache could not copy it.
std::vector<uint32_t> KeptPicture(app::LayerCache& cache, SDL_Renderer* r, int w, int h) {
  SDL_Texture* keep = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  std::vector<uint32_t> pixels;
  if (keep && cache.copyPicture(r, keep, kLogicalW, kLogicalH)) {
    pixels.resize(static_cast<size_t>(w) * h);
    SDL_SetRenderTarget(r, keep);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderSetLogicalSize(r, kLogicalW, kLogicalH);
  }
  if (keep)
    SDL_DestroyTexture(keep);
  return pixels;
}

struct CacheCase {
  const char* name;
  int w, h;         // the surface: the window's pixels
  bool windowKept;  // the surface keeps its pixels between frames: only the mended boxes are copied
};

std::ostream& operator<<(std::ostream& os, const CacheCase& c) {
  return os << c.name << " " << c.w << "x" << c.h << (c.windowKept ? ", window kept" : "");
}

TEST(LayerCache, EveryFrameLooksAsIfAllWerePaintedAndOnlyWhatChangedIsPaintedAgain) {
  const CacheCase cases[] = {{"exact 9:16", 450, 810, false}, {"letterboxed", 500, 700, false},
                             {"tall", 300, 900, false},       {"exact 9:16", 450, 810, true},
                             {"letterboxed", 500, 700, true}, {"tall", 300, 900, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    SurfaceRenderer cached(c.w, c.h), plain(c.w, c.h);
    app::LayerCache cache;
    for (int frame = 0; frame < 48; ++frame) {
      // The wall changes colour at frame 20 (mended along its box); the bullet moves on.
      const SDL_Color wall = frame < 20 ? SDL_Color{90, 90, 110, 255} : SDL_Color{120, 60, 60, 255};
      // The bullet passes under the second label (drawn after it) from frame 23 to 30.
      std::vector<Box> boxes = {
          {0, 0, kLogicalW, kLogicalH, {20, 23, 31, 255}},
          {40, 200, 640, 60, wall},
          {100, 400, 500, 500, {200, 200, 255, 90}},
          {static_cast<float>(100 + 13 * frame), 600, 24, 24, {255, 220, 80, 255}},
          {200, 1000, 320, 80, {250, 250, 250, 200}},
          {400, 580, 100, 70, {240, 240, 240, 160}},
      };
      // From frame 32 to 41 a full-screen fade darkens everything but a strip drawn over it.
      if (frame >= 32 && frame < 42)
        boxes.push_back({0, 0, kLogicalW, kLogicalH, {0, 0, 0, static_cast<Uint8>(25 * (frame - 31))}});
      boxes.push_back({0, 1180, kLogicalW, 100, {230, 230, 220, 255}});
      for (SurfaceRenderer* s : {&cached, &plain}) {
        if (s == &cached && c.windowKept)
          continue;
        SDL_SetRenderDrawColor(s->renderer, 0, 0, 0, 255);
        SDL_RenderClear(s->renderer);
      }
      cache.draw(cached.renderer, kLogicalW, kLogicalH, Frame(cached.renderer, boxes), c.windowKept);
      for (const auto& it : Frame(plain.renderer, boxes))
        it.paint();
      SDL_RenderPresent(cached.renderer);
      SDL_RenderPresent(plain.renderer);
      ASSERT_EQ(cached.pixels(), plain.pixels()) << "frame " << frame;
      // Besides the bullet: the wall at 20, the fade's start, the strip joining the picture at 42.
      if (frame >= 2 && frame != 20 && (frame < 32 || frame > 33) && frame != 42) {
        EXPECT_LT(cache.lastMendedShare(), 0.02f) << "only round the bullet, frame " << frame;
      }
      if (frame == 38) {
        // The picture a cross-fade keeps: what the window shows, the fade over it included.
        EXPECT_EQ(KeptPicture(cache, cached.renderer, c.w, c.h), plain.pixels())
            << "the kept picture of frame " << frame;
      }
    }
    EXPECT_EQ(cache.wholePaints(), 1 + 2)
        << "painted whole the first time, when the fade shows up and when it goes over the picture";
    EXPECT_EQ(cache.basesMade(), 1) << "the base made once: background, wall, floor";
    EXPECT_EQ(cache.overPaints(), 9) << "the fade painted over the picture from its second frame on";
    EXPECT_EQ(cache.mends(), 31 + 8 + 6)
        << "every other frame mended (the bullet moves), also under the fade";
    EXPECT_EQ(cache.partialCopies(), c.windowKept ? 31 + 5 : 0)
        << "only the mended boxes copied out, but for the fade and the frame after it";
  }
}

// The last frame of a scene is kept whole in the picture (nothing painted over it) and copied for
// the cross-fade; a frame under an opaque cross-fade mends the picture but draws nothing on the
// window, and the frame after it shows the whole picture again.
TEST(LayerCache, TheFrameKeptForACrossFadeAndAFrameHiddenUnderIt) {
  const CacheCase cases[] = {{"letterboxed", 500, 700, false}, {"letterboxed", 500, 700, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    SurfaceRenderer cached(c.w, c.h), plain(c.w, c.h);
    app::LayerCache cache;
    for (int frame = 0; frame < 18; ++frame) {
      std::vector<Box> boxes = {
          {0, 0, kLogicalW, kLogicalH, {20, 23, 31, 255}},
          {static_cast<float>(100 + 13 * frame), 600, 24, 24, {255, 220, 80, 255}},
          {200, 1000, 320, 80, {250, 250, 250, 200}},
      };
      // A fade running from frame 2 to 13, a strip drawn over it.
      if (frame >= 2 && frame < 14)
        boxes.push_back({0, 0, kLogicalW, kLogicalH, {0, 0, 0, static_cast<Uint8>(240 - 15 * frame)}});
      boxes.push_back({0, 1180, kLogicalW, 100, {230, 230, 220, 255}});
      // Hidden under the fade and after it (then the whole picture is copied out again).
      const bool kept = frame == 7, hidden = frame == 8 || frame == 15;
      if (!c.windowKept) {
        SDL_SetRenderDrawColor(cached.renderer, 0, 0, 0, 255);
        SDL_RenderClear(cached.renderer);
      }
      SDL_SetRenderDrawColor(plain.renderer, 0, 0, 0, 255);
      SDL_RenderClear(plain.renderer);
      const long overBefore = cache.overPaints();
      cache.draw(cached.renderer, kLogicalW, kLogicalH, Frame(cached.renderer, boxes), c.windowKept, kept,
                 hidden);
      for (const auto& it : Frame(plain.renderer, boxes))
        it.paint();
      SDL_RenderPresent(cached.renderer);
      SDL_RenderPresent(plain.renderer);
      if (kept) {
        EXPECT_EQ(cache.overPaints(), overBefore) << "nothing painted over the kept frame";
        EXPECT_EQ(KeptPicture(cache, cached.renderer, c.w, c.h), plain.pixels())
            << "the kept picture of frame " << frame;
      }
      if (!hidden) {
        ASSERT_EQ(cached.pixels(), plain.pixels()) << "frame " << frame;
      }
    }
  }
}

// A bent line given by its arms is mended along the arms only, not over the box round it (where a
// label lies that did not change), and looks as if all were painted.
TEST(LayerCache, ABentLineIsMendedAlongItsArms) {
  SurfaceRenderer cached(450, 800), plain(450, 800);
  app::LayerCache cache;
  const auto frame = [](SDL_Renderer* r, int n) {
    std::vector<app::DrawItem> items = Frame(
        r, {{0, 0, kLogicalW, kLogicalH, {20, 23, 31, 255}}, {300, 300, 200, 200, {200, 200, 255, 120}}});
    // An L: down the left from (100, 100) to (100, 700), then right to (600, 700); it moves.
    const float x = 100 + static_cast<float>(n), y = 700;
    const SDL_FRect down{x - 6, 100, 12, y - 100 + 6}, right{x - 6, y - 6, 600 - x + 6, 12};
    app::DrawItem l{
        static_cast<uint64_t>(1000 + n), {x - 6, 100, 600 - x + 6, y - 100 + 6}, [r, down, right] {
          SDL_SetRenderDrawColor(r, 250, 220, 90, 255);
          SDL_RenderFillRectF(r, &down);
          SDL_RenderFillRectF(r, &right);
        }};
    l.parts = {down, right};
    items.push_back(l);
    return items;
  };
  for (int n = 0; n < 6; ++n) {
    cache.draw(cached.renderer, kLogicalW, kLogicalH, frame(cached.renderer, n), true);
    SDL_SetRenderDrawColor(plain.renderer, 0, 0, 0, 255);
    SDL_RenderClear(plain.renderer);
    for (const auto& it : frame(plain.renderer, n))
      it.paint();
    SDL_RenderPresent(cached.renderer);
    SDL_RenderPresent(plain.renderer);
    ASSERT_EQ(cached.pixels(), plain.pixels()) << "frame " << n;
    if (n > 0) {
      EXPECT_LT(cache.lastMendedShare(), 0.05f) << "the arms only, not the box round the L, frame " << n;
    }
  }
}

}  // namespace
