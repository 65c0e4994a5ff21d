// Age and size bound of the analytics store.
#include "app/host/StoreRetention.h"

#include "app/host/SqliteStatement.h"

namespace app {

namespace {

bool Run(sqlite3* db, const char* sql, int64_t a, int64_t* changed, std::string* error) {
  SqliteStatement s;
  if (sqlite3_prepare_v2(db, sql, -1, &s.st, nullptr) != SQLITE_OK ||
      sqlite3_bind_int64(s.st, 1, a) != SQLITE_OK || sqlite3_step(s.st) != SQLITE_DONE) {
    *error = sqlite3_errmsg(db);
    return false;
  }
  if (changed)
    *changed += sqlite3_changes(db);
  return true;
}

int64_t Count(sqlite3* db) {
  SqliteStatement s;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM events", -1, &s.st, nullptr) != SQLITE_OK ||
      sqlite3_step(s.st) != SQLITE_ROW)
    return 0;
  return sqlite3_column_int64(s.st, 0);
}

}  // namespace

int64_t StoreRetention::Prune(sqlite3* db, std::string* error, int64_t maxEvents, int64_t maxAgeDays) {
  int64_t deleted = 0;
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    return -1;
  }
  // Age is counted back from the newest event, not from the clock: a clock set wrong (years
  // ahead) must not empty the store.
  bool ok = Run(db, "DELETE FROM events WHERE time_ms < (SELECT max(time_ms) FROM events) - ?1",
                maxAgeDays * 86'400'000, &deleted, error);
  const int64_t over = ok ? Count(db) - maxEvents : 0;
  if (ok && over > 0) {
    // Sent (or never queued) events first, oldest first; then, if still over, waiting ones.
    int64_t removed = 0;
    ok = Run(db,
             "DELETE FROM events WHERE seq IN (SELECT seq FROM events WHERE seq NOT IN (SELECT seq FROM "
             "upload_queue) ORDER BY seq LIMIT ?1)",
             over, &removed, error);
    if (ok && removed < over)
      ok = Run(db, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?1)",
               over - removed, &removed, error);
    deleted += removed;
  }
  if (ok && deleted > 0 &&
      sqlite3_exec(db,
                   "DELETE FROM upload_queue WHERE seq NOT IN (SELECT seq FROM events);"
                   "DELETE FROM upload_aside WHERE seq NOT IN (SELECT seq FROM events);",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    ok = false;
  }
  if (!ok) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return -1;
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return -1;
  }
  return deleted;
}

}  // namespace app
