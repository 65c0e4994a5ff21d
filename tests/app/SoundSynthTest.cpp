// The synthesized sounds: every clip the scenes use has a sound of its own, within full scale,
// starting and ending in silence (no click when sounds follow one another).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/window/SoundSynth.h"

namespace {

TEST(SoundSynth, EachClipIsAShortDistinctSoundWithinFullScaleAndSilentAtItsEnds) {
  const char* clips[] = {"click", "shoot", "ricochet", "explode", "win", "button"};
  std::set<std::vector<float>> distinct;
  for (const char* clip : clips) {
    const std::vector<float> s = app::SoundSynth::Render(clip);
    ASSERT_FALSE(s.empty()) << clip;
    EXPECT_LT(s.size(), static_cast<size_t>(app::SoundSynth::kSampleRate)) << clip << ": under a second";
    float peak = 0;
    for (float v : s)
      peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f) << clip << " is heard";
    EXPECT_LE(peak, 1.0f) << clip << " does not clip";
    EXPECT_LT(std::abs(s.front()), 0.01f) << clip;
    EXPECT_LT(std::abs(s.back()), 0.01f) << clip;
    distinct.insert(s);
  }
  EXPECT_EQ(distinct.size(), std::size(clips));
}

}  // namespace
