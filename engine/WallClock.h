// The wall clock in 100-nanosecond ticks since 0001-01-01, used for pacing, ad lifetimes and level
// durations. It counts UTC time, so a daylight-saving change does not shift any difference of two
// readings; 0 stays far in the past (the "never" sentinel of the pacing tables). Injectable so
// tests can set the time.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr int64_t kTicksPerSecond = 10'000'000;
// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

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
