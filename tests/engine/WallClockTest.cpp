// The wall clock reads UTC ticks whatever the local time zone, so differences of two readings do
// not move when daylight-saving time starts or ends.
#include "engine/WallClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Sets TZ for the scope of one test and puts the old value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ"))
      old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

int64_t UtcTicks() {
  using namespace std::chrono;
  return engine::kUnixEpochTicks +
         duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 10;
}

TEST(WallClock, ReadsUtcTicksInEveryTimeZone) {
  // Zones with and without daylight-saving time, east and west of UTC.
  for (const char* tz : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3", "<+14>-14"}) {
    SCOPED_TRACE(tz);
    ScopedTimeZone zone(tz);
    const int64_t before = UtcTicks();
    const int64_t reading = engine::WallClock().nowTicks();
    const int64_t after = UtcTicks();
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, after);
  }
}

}  // namespace
