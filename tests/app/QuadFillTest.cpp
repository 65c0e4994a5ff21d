// An axis-aligned quad filled as a rectangle covers exactly the pixels SDL's software renderer
// gives its two triangles: for every order of the corners (both diagonals, both windings), at the
// window sizes players use and in a letterboxed window, with corners anywhere within a pixel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/window/QuadFill.h"
#include "tests/app/SurfaceRenderer.h"

namespace {

struct Output {
  int w, h;
};

class QuadFillTest : public ::testing::TestWithParam<Output> {
 protected:
  void SetUp() override {
    ASSERT_NE(out_.renderer, nullptr) << SDL_GetError();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  }
  // The top rows of the output (where the quads lie) after `paint`.
  std::vector<uint32_t> painted(const std::function<void()>& paint) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    paint();
    return out_.pixels(out_.surface->h * 3 / 8);
  }
  SurfaceRenderer out_{GetParam().w, GetParam().h, SDL_PIXELFORMAT_RGB888};
  SDL_Renderer* renderer_ = out_.renderer;
};

TEST_P(QuadFillTest, CoversThePixelsOfItsTwoTriangles) {
  float sx = 0, sy = 0;
  SDL_RenderGetScale(renderer_, &sx, &sy);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> at(-20, 320), size(0, 150);
  for (int round = 0; round < 40; ++round) {
    const float x0 = at(random) * 2, y0 = at(random), x1 = x0 + size(random), y1 = y0 + size(random);
    const SDL_FPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int order = 0; order < 8; ++order) {
      std::vector<SDL_FPoint> pts;
      for (int i = 0; i < 4; ++i)
        pts.push_back(corners[order < 4 ? (order + i) % 4 : (12 - order - i) % 4]);
      const std::vector<uint32_t> triangles = painted([&] {
        std::vector<SDL_Vertex> v;
        for (int k : {0, 1, 2, 0, 2, 3})
          v.push_back({pts[k], {255, 255, 255, 255}, {0, 0}});
        SDL_RenderGeometry(renderer_, nullptr, v.data(), 6, nullptr, 0);
      });
      SDL_FRect r{};
      ASSERT_TRUE(app::QuadAsRect(pts, sx, sy, &r));
      const std::vector<uint32_t> rect = painted([&] {
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        if (r.w > 0 && r.h > 0)
          SDL_RenderFillRectF(renderer_, &r);
      });
      ASSERT_EQ(rect, triangles) << "corners from (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1
                                 << "), order " << order;
    }
  }
}

TEST(QuadFill, LeavesSlantedQuadsToTheTriangles) {
  SDL_FRect r{};
  EXPECT_FALSE(app::QuadAsRect({{0, 0}, {10, 1}, {10, 11}, {0, 10}}, 1, 1, &r));
  EXPECT_FALSE(app::QuadAsRect({{5, 0}, {10, 5}, {5, 10}, {0, 5}}, 1, 1, &r));
  EXPECT_FALSE(app::QuadAsRect({{0, 0}, {10, 0}, {10, 10}}, 1, 1, &r));
  // A rounding error off the axes still counts as aligned.
  EXPECT_TRUE(app::QuadAsRect({{0, 0}, {10, 0.0001f}, {10, 10}, {0.0001f, 10}}, 1, 1, &r));
}

std::string OutputName(const ::testing::TestParamInfo<Output>& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, QuadFillTest,
                         ::testing::Values(Output{450, 800}, Output{810, 1440}, Output{432, 768},
                                           Output{600, 900}),
                         OutputName);

}  // namespace
