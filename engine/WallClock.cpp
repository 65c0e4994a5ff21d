// Wall-clock time in 100-nanosecond ticks since 0001-01-01, on the UTC time scale.
#include "engine/WallClock.h"

#include <chrono>

namespace engine {

int64_t WallClock::nowTicks() const {
  using namespace std::chrono;
  const auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // UTC, not local time: the readings are only ever subtracted (cooling, ad lifetimes, level
  // durations), and a local reading would jump by an hour when daylight-saving time starts or ends.
  return kUnixEpochTicks + static_cast<int64_t>(since) * 10;
}

}  // namespace engine
