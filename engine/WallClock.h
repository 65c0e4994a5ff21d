// The local wall clock in 100-nanosecond ticks since 0001-01-01 (local time), used for pacing
// and ad lifetimes. Injectable so tests can set the time.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr int64_t kTicksPerSecond = 10'000'000;

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual int64_t nowTicks() const;
};

class FakeWallClock : public WallClock {
 public:
  explicit FakeWallClock(int64_t start = 638'000'000'000'000'000) : now_(start) {}
  int64_t nowTicks() const override { return now_; }
  void set(int64_t ticks) { now_ = ticks; }
  void advanceSeconds(double s) { now_ += static_cast<int64_t>(s * kTicksPerSecond); }

 private:
  int64_t now_;
};

}  // namespace engine
