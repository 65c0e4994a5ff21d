// Local wall-clock time in 100-nanosecond ticks since 0001-01-01.
#include "engine/WallClock.h"

#include <chrono>
#include <ctime>

namespace engine {

int64_t WallClock::nowTicks() const {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto since = duration_cast<microseconds>(now.time_since_epoch()).count();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Ticks from 0001-01-01 to 1970-01-01, plus the local offset from UTC.
  constexpr int64_t kEpochTicks = 621'355'968'000'000'000;
  return kEpochTicks + static_cast<int64_t>(since) * 10 +
         static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

}  // namespace engine
