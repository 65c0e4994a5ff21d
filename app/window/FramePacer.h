// The window's frame pacing: the frame time, a limiter that holds the loop at its frame rate
// whether or not the display syncs, and idle detection. A frame whose picture is the one drawn
// before is not drawn, and once the picture has stayed the same for a while the loop may wait
// for events between frames: an idle window costs almost nothing.
#pragma once

#include <chrono>
#include <cstdint>

namespace app {

class FramePacer {
 public:
  // After this many frames in a row with the same picture the loop is idle.
  static constexpr long kIdleAfterFrames = 30;
  // An idle loop waits this long for an event before the next frame.
  static constexpr int kIdleWaitMs = 50;

  // `maxFps` 0: no limiter (tests). `fixedStep`: every frame is 0.02 s and the loop never idles.
  FramePacer(int maxFps, bool fixedStep);

  // The loop starts (or starts again): the clocks count from now.
  void start();
  // The time the frame now starting steps (clamped to 1..50 ms).
  float frameTime();
  // The picture has stayed the same: the loop may wait for events.
  bool idle() const { return !fixedStep_ && sameFrames_ >= kIdleAfterFrames; }
  // An event or a window change asks for a fresh picture.
  void wake() { mustDraw_ = true; }
  // Whether a frame showing `picture` is to be drawn (`force`: whatever it shows); counts the
  // frame as the same picture when not. A drawn frame is then counted by drawn().
  bool shouldDraw(uint64_t picture, bool force);
  void drawn() { ++drawn_; }
  long framesDrawn() const { return drawn_; }
  // Sleeps until the next frame is due (never more than maxFps frames a second).
  void waitForNextFrame();

 private:
  using Clock = std::chrono::steady_clock;
  bool fixedStep_;
  std::chrono::nanoseconds period_;
  Clock::time_point last_;
  Clock::time_point next_;
  uint64_t lastPicture_ = 0;
  long sameFrames_ = 0;  // frames in a row whose picture was the one drawn before
  bool mustDraw_ = true;
  long drawn_ = 0;
};

}  // namespace app
