// The frame clock: game time, frame duration and the fixed physics step.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
  double time = 0;               // game time in seconds at the start of the current frame
  float deltaTime = 0;           // duration of the current frame in seconds
  float fixedDeltaTime = 0.02f;  // length of one physics step
  uint64_t frameCount = 0;       // frames begun so far
};

}  // namespace engine
