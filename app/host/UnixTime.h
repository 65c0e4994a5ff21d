// Milliseconds since 1970-01-01 UTC on the system clock: the time stamps of stored events, upload
// attempts and report windows.
#pragma once

#include <chrono>
#include <cstdint>

namespace app {

inline int64_t UnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace app
