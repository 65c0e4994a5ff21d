// Frame time, limiter and idle detection.
#include "app/window/FramePacer.h"

#include <algorithm>
#include <thread>

namespace app {

// A maxFps of 60 gives a period of 16,666,666 ns; zero or less gives a zero period, which
// waitForNextFrame() takes as no limit.
FramePacer::FramePacer(int maxFps, bool fixedStep)
    : fixedStep_(fixedStep),
      period_(maxFps > 0 ? std::chrono::nanoseconds(1'000'000'000 / maxFps) : std::chrono::nanoseconds(0)),
      last_(Clock::now()),
      next_(last_) {}

void FramePacer::start() {
  last_ = Clock::now();
  next_ = last_;
}

float FramePacer::frameTime() {
  const auto now = Clock::now();
  float dt = std::chrono::duration<float>(now - last_).count();
  last_ = now;
  if (fixedStep_)
    dt = 0.02f;
  return std::clamp(dt, 0.001f, 0.05f);
}

bool FramePacer::shouldDraw(uint64_t picture, bool force) {
  // Until drawn() has been called once, every frame is drawn, whatever its hash.
  if (!mustDraw_ && !force && picture == lastPicture_ && drawn_ > 0) {
    ++sameFrames_;
    return false;
  }
  lastPicture_ = picture;
  sameFrames_ = 0;
  mustDraw_ = false;
  return true;
}

void FramePacer::waitForNextFrame() {
  if (period_.count() <= 0)
    return;
  // Counted from the last due time, not from now, so a frame 5 ms late shortens the next wait by 5
  // ms.
  next_ += period_;
  const auto after = Clock::now();
  if (next_ < after - period_)
    next_ = after;  // fell behind (or slept in the idle wait): start afresh
  else if (next_ > after)
    std::this_thread::sleep_until(next_);
}

}  // namespace app
