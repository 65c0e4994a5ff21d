// The bound of the local analytics store: events more than kMaxAgeDays older than the newest one
// go, and past kMaxEvents
// the oldest go, those already taken by the collector (or never queued for it) before those
// still waiting. Run by the store's writer when it opens the file.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace app {

class StoreRetention {
 public:
  static constexpr int64_t kMaxAgeDays = 180;
  static constexpr int64_t kMaxEvents = 500'000;

  // Deletes what is past the bounds (with their upload rows) in one transaction; answers the
  // number of events deleted, or -1 with `error` set.
  static int64_t Prune(sqlite3* db, std::string* error, int64_t maxEvents = kMaxEvents,
                       int64_t maxAgeDays = kMaxAgeDays);
};

}  // namespace app
