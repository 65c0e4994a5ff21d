// A wall clock that follows a world's frame clock: headless runs step frames faster than real
// time, and pacing and ad lifetimes must see the time the game has played. ScopedFrameWallClock
// puts one on the platform for its own lifetime and a real clock back when it ends, so the
// platform never keeps reading a world that is gone; declare it after the world it follows.
#pragma once

#include <cstdint>

#include "engine/WallClock.h"

namespace engine {

class Platform;
class World;

class FrameWallClock : public WallClock {
 public:
  // Starts at the real time now and advances with `world`'s frame time.
  explicit FrameWallClock(const World& world);
  int64_t nowTicks() const override;

 private:
  const World& world_;
  int64_t start_;
};

class ScopedFrameWallClock {
 public:
  ScopedFrameWallClock(Platform& platform, const World& world);
  ~ScopedFrameWallClock();
  ScopedFrameWallClock(const ScopedFrameWallClock&) = delete;
  ScopedFrameWallClock& operator=(const ScopedFrameWallClock&) = delete;

 private:
  Platform& platform_;
};

}  // namespace engine
