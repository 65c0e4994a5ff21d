// The game's sounds, synthesized: each audio clip name of the scenes maps to a short tone or
// noise shape (turn click, shot, ricochet ping, kill burst, win arpeggio, button blip).
#pragma once

#include <string>
#include <vector>

namespace app {

class SoundSynth {
 public:
  static constexpr int kSampleRate = 44100;
  // Mono float samples in [-1, 1] for a clip; an unknown name gives a short neutral beep.
  static std::vector<float> Render(const std::string& clip);
};

}  // namespace app
