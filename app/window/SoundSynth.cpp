// Sound shapes. Every sound starts and ends at silence (enveloped) so clips can follow one
// another without clicks.
#include "app/window/SoundSynth.h"

#include <cmath>
#include <cstdint>
#include <random>

namespace app {

namespace {

constexpr float kTwoPi = 6.2831853f;

struct Tone {
  float seconds;
  float fromHz, toHz;  // glide
  float decay;         // exponential decay per second
  float noise;         // share of white noise
  float gain;
};

void Add(std::vector<float>& out, size_t at, const Tone& t, uint32_t seed) {
  const auto n = static_cast<size_t>(t.seconds * SoundSynth::kSampleRate);
  if (out.size() < at + n)
    out.resize(at + n, 0.0f);
  std::minstd_rand rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  float phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const float time = static_cast<float>(i) / SoundSynth::kSampleRate;
    const float k = static_cast<float>(i) / static_cast<float>(n);
    const float hz = t.fromHz + (t.toHz - t.fromHz) * k;
    phase += kTwoPi * hz / SoundSynth::kSampleRate;
    const float attack = std::min(1.0f, time * 400.0f);  // 2.5 ms
    const float env = attack * std::exp(-time * t.decay) * (1 - k);
    const float s = (1 - t.noise) * std::sin(phase) + t.noise * u(rng);
    out[at + i] += t.gain * env * s;
  }
}

}  // namespace

std::vector<float> SoundSynth::Render(const std::string& clip) {
  std::vector<float> out;
  auto at = [](float seconds) { return static_cast<size_t>(seconds * kSampleRate); };
  if (clip == "click") {  // mirror turn: a wooden tick and a short whirr
    Add(out, 0, {0.03f, 1800, 1500, 90, 0.2f, 0.35f}, 1);
    Add(out, at(0.02f), {0.12f, 500, 700, 20, 0.5f, 0.08f}, 2);
  } else if (clip == "shoot") {  // a falling chirp
    Add(out, 0, {0.14f, 950, 260, 18, 0.15f, 0.3f}, 3);
  } else if (clip == "ricochet") {  // a bright ping, bending down
    Add(out, 0, {0.12f, 2600, 2100, 35, 0.05f, 0.18f}, 4);
  } else if (clip == "explode" || clip == "kill" || clip == "boom") {  // noise burst and a thump
    Add(out, 0, {0.35f, 0, 0, 10, 1.0f, 0.3f}, 5);
    Add(out, 0, {0.3f, 110, 50, 9, 0.0f, 0.35f}, 6);
  } else if (clip == "win") {  // rising arpeggio
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i)
      Add(out, at(0.09f * static_cast<float>(i)), {i == 3 ? 0.4f : 0.16f, notes[i], notes[i], 6, 0.0f, 0.2f},
          static_cast<uint32_t>(7 + i));
  } else if (clip == "button") {  // soft blip
    Add(out, 0, {0.05f, 700, 640, 50, 0.0f, 0.16f}, 11);
  } else {
    Add(out, 0, {0.05f, 1200, 1200, 60, 0.0f, 0.2f}, 12);
  }
  return out;
}

}  // namespace app
