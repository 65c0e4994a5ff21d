// A large see-through fill copied out of a texture of one colour looks as SDL's own blended fill:
// the same pixels touched, each blended once (within two steps of 255 of the exact blend), over a patterned
// picture, at the window sizes players use and letterboxed, with two colours taking turns; what it leaves to
// SDL (small, opaque or off-output fills) it does not draw.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/window/SolidFill.h"
#include "tests/app/SurfaceRenderer.h"

namespace {

struct Output {
  int w, h;
};

class SolidFillTest : public ::testing::TestWithParam<Output> {
 protected:
  void SetUp() override { ASSERT_NE(out_.renderer, nullptr) << SDL_GetError(); }
  void TearDown() override { fill_.reset(); }  // its textures before the renderer
  // The output after a patterned background and `paint`.
  std::vector<uint32_t> painted(const std::function<void()>& paint) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    for (int i = 0; i < 16; ++i) {
      SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(i * 16), static_cast<Uint8>(255 - i * 12), 90,
                             255);
      const SDL_FRect stripe{0, static_cast<float>(i * 80), 720, 80};
      SDL_RenderFillRectF(renderer_, &stripe);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    paint();
    return out_.pixels();
  }
  SurfaceRenderer out_{GetParam().w, GetParam().h, SDL_PIXELFORMAT_RGB888};
  SDL_Renderer* renderer_ = out_.renderer;
  std::unique_ptr<app::SolidFill> fill_ = std::make_unique<app::SolidFill>();
};

// The pixels one of `a` and `b` changed and the other left as it was `before`.
int CoverageMismatches(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                       const std::vector<uint32_t>& before) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    n += (a[i] != before[i]) != (b[i] != before[i]);
  return n;
}

// The largest distance of a pixel `ours` changed from `c` blended over it once, in any channel.
int LargestStep(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& before, SDL_Color c) {
  int most = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] == before[i])
      continue;
    const int source[] = {c.b, c.g, c.r};
    for (int k = 0; k < 3; ++k) {
      const int d = static_cast<int>((before[i] >> (8 * k)) & 0xff);
      const double exact = d + (source[k] - d) * c.a / 255.0;
      most = std::max(
          most, static_cast<int>(std::abs(exact - static_cast<int>((ours[i] >> (8 * k)) & 0xff)) + 0.5));
    }
  }
  return most;
}

TEST_P(SolidFillTest, BlendsAsSdlFillsInTurnsOfTwoColours) {
  const std::vector<uint32_t> before = painted([] {});
  std::mt19937 random(11);
  std::uniform_real_distribution<float> x(0, 600), y(0, 1100), size(160, 500);
  const SDL_Color colours[] = {{0, 0, 0, 140}, {20, 22, 30, 200}, {240, 200, 40, 37}};
  for (int round = 0; round < 12; ++round) {
    const SDL_FRect r{x(random), y(random), size(random), size(random) / 2};
    const SDL_Color c = colours[round % 3];
    bool drawn = false;
    const std::vector<uint32_t> ours = painted([&] { drawn = fill_->blend(renderer_, r, c); });
    ASSERT_TRUE(drawn) << "round " << round;
    const std::vector<uint32_t> sdl = painted([&] {
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      SDL_RenderFillRectF(renderer_, &r);
    });
    EXPECT_EQ(CoverageMismatches(ours, sdl, before), 0) << "round " << round << ": " << r.x << ", " << r.y;
    EXPECT_LE(LargestStep(ours, before, c), 2) << "round " << round << ": " << r.x << ", " << r.y;
  }
}

TEST_P(SolidFillTest, LeavesSmallOpaqueAndOffOutputFillsToSdl) {
  const std::vector<uint32_t> before = painted([] {});
  struct Case {
    SDL_FRect rect;
    SDL_Color colour;
  };
  for (const Case& c : {Case{{10, 10, 40, 40}, {0, 0, 0, 128}}, Case{{0, 0, 720, 1280}, {0, 0, 0, 255}},
                        Case{{0, 0, 720, 1280}, {0, 0, 0, 0}}, Case{{-30, 0, 400, 400}, {0, 0, 0, 128}}}) {
    bool drawn = true;
    EXPECT_EQ(painted([&] { drawn = fill_->blend(renderer_, c.rect, c.colour); }), before);
    EXPECT_FALSE(drawn);
  }
}

std::string OutputName(const ::testing::TestParamInfo<Output>& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SolidFillTest,
                         ::testing::Values(Output{450, 800}, Output{810, 1440}, Output{600, 900}),
                         OutputName);

}  // namespace
