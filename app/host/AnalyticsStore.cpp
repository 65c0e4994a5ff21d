// The analytics store: a bounded hand-off queue and a worker that commits batches to SQLite.
//
// Faults: only a file that SQLite calls damaged (SQLITE_CORRUPT, SQLITE_NOTADB, a failed
// quick_check at open) is moved aside, the move is checked and the log says what happened; a
// fresh file then takes the events. A file that cannot be written (full disk, read-only file or
// folder, a lock) is left as it is: the events of this run are kept in memory, in order, and
// written with the next batch once the file takes them again, so neither is anything lost nor
// does `events` stop showing what the file held.
#include "app/host/AnalyticsStore.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "app/host/SqliteStatement.h"
#include "app/host/StoreRetention.h"
#include "app/host/StoreSchemaCheck.h"
#include "app/host/UnixTime.h"
#include "engine/Log.h"

namespace app {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " time_ms INTEGER NOT NULL,"
    " vendor TEXT NOT NULL,"
    " name TEXT,"
    " param TEXT NOT NULL,"
    " launch INTEGER)";
// One row per launch that reported something; its id is the `launch` of that launch's events.
constexpr const char* kLaunchSchema =
    "CREATE TABLE IF NOT EXISTS launches ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " started_ms INTEGER NOT NULL)";
// The upload queue (events not yet taken by the collector), the batches it refused, and the
// upload counts.
constexpr const char* kQueueSchema =
    "CREATE TABLE IF NOT EXISTS upload_queue (seq INTEGER PRIMARY KEY, bytes INTEGER NOT NULL)";
constexpr const char* kAsideSchema =
    "CREATE TABLE IF NOT EXISTS upload_aside (seq INTEGER PRIMARY KEY, status INTEGER NOT NULL)";
constexpr const char* kStatsSchema = "CREATE TABLE IF NOT EXISTS upload_stats (key TEXT PRIMARY KEY, value)";
constexpr const char* kInsertQueue = "INSERT OR IGNORE INTO upload_queue (seq, bytes) VALUES (?1, ?2)";
constexpr const char* kAddStat =
    "INSERT INTO upload_stats (key, value) VALUES (?1, ?2)"
    " ON CONFLICT(key) DO UPDATE SET value = coalesce(value, 0) + excluded.value";
constexpr const char* kInsert =
    "INSERT INTO events (time_ms, vendor, name, param, launch) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kInsertLaunch = "INSERT INTO launches (started_ms) VALUES (?1)";
// Files written before launches were recorded have no launch column; their events read as launch 0.
constexpr const char* kSelect = "SELECT seq, time_ms, vendor, name, param, launch FROM events ORDER BY seq";
constexpr const char* kSelectWithoutLaunch =
    "SELECT seq, time_ms, vendor, name, param, NULL FROM events ORDER BY seq";

// The worker wakes at this queue length, or after kMaxLatency with anything queued.
constexpr size_t kWakeBatch = 512;
constexpr auto kMaxLatency = std::chrono::milliseconds(10);
constexpr auto kFullWait = std::chrono::seconds(1);
// Events written between two prunings of a long run.
constexpr size_t kPruneEvery = 50'000;
// A store without its file tries to open it again at most this often.
constexpr auto kReopenInterval = std::chrono::seconds(1);

// Whether SQLite says the file's content is at fault (not a lock, a full disk or a permission).
bool Damaged(int code) {
  code &= 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
    return true;
  if (error)
    *error = msg ? msg : sqlite3_errmsg(db);
  sqlite3_free(msg);
  return false;
}

// Whether `table` has a column named `column`.
bool HasColumn(sqlite3* db, const char* table, const char* column) {
  SqliteStatement info;
  const std::string sql = std::string("PRAGMA table_info(") + table + ")";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &info.st, nullptr) != SQLITE_OK)
    return false;
  while (sqlite3_step(info.st) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.st, 1));
    if (name && std::string_view(name) == column)
      return true;
  }
  return false;
}

}  // namespace

struct AnalyticsStore::Impl {
  struct Pending {
    int64_t timeMs;
    std::string vendor;
    std::optional<std::string> name;
    std::string param;
  };

  std::filesystem::path file;
  size_t capacity;
  size_t wakeAt;  // queue length that wakes the worker at once
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* insertLaunch = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* insertQueue = nullptr;
  sqlite3_stmt* addStat = nullptr;

  mutable std::mutex mutex;
  std::condition_variable work;              // worker: something to do
  std::condition_variable room;              // producers: the queue has room
  std::condition_variable done;              // flush: a batch was committed
  mutable std::condition_variable openedCv;  // ok(): the worker's first open is over
  bool opened = false;
  std::vector<Pending> queue;
  bool stop = false;
  bool workerIdle = false;
  uint64_t flushWanted = 0;  // highest ticket a flush waits for
  uint64_t queuedTotal = 0;  // events accepted into the queue
  uint64_t handled = 0;      // events the worker has finished with (written or failed)
  uint64_t writtenCount = 0;
  size_t sincePrune = 0;  // events written since the store was last held to its bound
  uint64_t droppedCount = 0;
  std::atomic<bool> fileOpen{false};
  // Upload queue: whether commits queue their events, its size now, and the worker's chores.
  std::atomic<bool> queueingOn{false};
  std::atomic<int64_t> queuedEvents{0};
  std::atomic<int64_t> queuedBytes{0};
  bool backfillWanted = false;  // guarded by mutex
  bool clearWanted = false;     // guarded by mutex
  bool backfilled = false;      // guarded by mutex
  bool toldQueueFull = false;   // worker only
  std::function<void()> wake;   // guarded by mutex
  // Worker only: events whose write failed, oldest first, written before the next batch.
  std::vector<Pending> unsaved;
  std::chrono::steady_clock::time_point lastOpenTry;
  int lastCode = SQLITE_OK;  // worker only: SQLite's code for the last failed batch
  bool toldWaiting = false;  // the log already says events wait (set at open too)
  int64_t startedMs = 0;     // when this launch opened the store
  int64_t launch = 0;        // id of this launch's row, taken with its first committed batch (worker only)
  std::thread worker;

  bool open(std::string* error);
  // Opens and checks the file; `damaged` tells whether SQLite found its content at fault.
  bool openFile(std::string* error, bool* damaged);
  // Moves a damaged file (and its journal files) aside; false (with the reason) when it could not.
  bool setAside(std::string* where);
  void closeDb();
  void run();
  // Writes the kept events and `batch` in one transaction; on failure keeps all of them.
  // Answers how many events reached the file.
  size_t store(std::vector<Pending>& batch);
  bool writeBatch(std::vector<Pending>& batch, std::string* error);
  void drop(const char* why);
  // The requested clearing or backfill of the upload queue (worker, without the lock).
  void maintainQueue(bool clear, bool backfill);
  // Reads the queue's size from the file.
  void countQueue();
  // A fresh file numbers its events after the last sequence the collector took.
  void seedSequence();
};

void AnalyticsStore::Impl::countQueue() {
  SqliteStatement count;
  if (sqlite3_prepare_v2(db, "SELECT count(*), total(bytes) FROM upload_queue", -1, &count.st, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(count.st) == SQLITE_ROW) {
    queuedEvents = sqlite3_column_int64(count.st, 0);
    queuedBytes = static_cast<int64_t>(sqlite3_column_double(count.st, 1));
  }
}

void AnalyticsStore::Impl::maintainQueue(bool clear, bool backfill) {
  if (!db)
    return;
  std::string error;
  if (clear) {
    const int64_t before = queuedEvents;
    if (Exec(db, "BEGIN", &error) && Exec(db, "DELETE FROM upload_queue", &error)) {
      const int64_t removed = sqlite3_changes64(db);
      sqlite3_bind_text(addStat, 1, "dropped", -1, SQLITE_STATIC);
      sqlite3_bind_int64(addStat, 2, removed);
      sqlite3_step(addStat);
      sqlite3_reset(addStat);
      if (Exec(db, "COMMIT", &error)) {
        queuedEvents = 0;
        queuedBytes = 0;
        engine::Log::get().info("analytics store " + file.string() + ": " + std::to_string(removed) +
                                " events taken off the upload queue (sharing is off)");
        return;
      }
    }
    Exec(db, "ROLLBACK", nullptr);
    engine::Log::get().error("analytics store " + file.string() +
                             ": the upload queue could not be emptied (" + error + "); " +
                             std::to_string(before) + " events stay queued, none is sent");
    return;
  }
  if (backfill && launch != 0) {
    SqliteStatement fill;
    const char* sql =
        "INSERT OR IGNORE INTO upload_queue (seq, bytes) SELECT seq, ?2 + length(CAST(vendor AS BLOB)) +"
        " ifnull(length(CAST(name AS BLOB)), 0) + length(CAST(param AS BLOB)) FROM events WHERE launch = ?1";
    if (sqlite3_prepare_v2(db, sql, -1, &fill.st, nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(fill.st, 1, launch);
      sqlite3_bind_int64(fill.st, 2, AnalyticsStore::kQueueRowBytes);
      if (sqlite3_step(fill.st) != SQLITE_DONE)
        engine::Log::get().error("analytics store " + file.string() +
                                 ": this launch's events could not be queued for upload (" +
                                 sqlite3_errmsg(db) + ")");
    }
    countQueue();
  }
}

bool AnalyticsStore::Impl::openFile(std::string* error, bool* damaged) {
  *damaged = false;
  auto failed = [&] {
    *damaged = db && Damaged(sqlite3_errcode(db));
    return false;
  };
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = db ? sqlite3_errmsg(db) : "out of memory";
    return failed();
  }
  sqlite3_busy_timeout(db, 2000);
  // A file of another shape is set aside like a damaged one, before anything reads or adds to it.
  // (A schema that cannot be read now is left to the checks below, as before.)
  bool unreadable = false;
  if (std::string why = StoreSchemaCheck::Check(db, &unreadable); !why.empty() && !unreadable) {
    *error = "not a store of this program: " + why;
    *damaged = true;
    return false;
  }
  // A damaged page is found here, not by every later batch failing.
  {
    SqliteStatement check;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.st, nullptr) != SQLITE_OK ||
        sqlite3_step(check.st) != SQLITE_ROW) {
      *error = sqlite3_errmsg(db);
      return failed();
    }
    const std::string verdict = ColumnText(check.st, 0);
    if (verdict != "ok") {
      *error = "integrity check: " + verdict;
      *damaged = true;
      return false;
    }
  }
  if (sqlite3_db_readonly(db, "main") == 1) {  // a write-protected file opens read-only
    *error = "the file is read-only";
    return false;
  }
  // WAL, synchronous NORMAL: a commit survives a killed process; batches keep fsyncs rare.
  if (!Exec(db, "PRAGMA journal_mode=WAL", error) || !Exec(db, "PRAGMA synchronous=NORMAL", error) ||
      !Exec(db, kSchema, error) || !Exec(db, kLaunchSchema, error) || !Exec(db, kQueueSchema, error) ||
      !Exec(db, kAsideSchema, error) || !Exec(db, kStatsSchema, error))
    return failed();
  // A file from before launches were recorded gains the column; its old events keep launch NULL.
  if (!HasColumn(db, "events", "launch") && !Exec(db, "ALTER TABLE events ADD COLUMN launch INTEGER", error))
    return failed();
  // The file stays bounded in age and size (sent events go first).
  std::string pruneError;
  const int64_t pruned = StoreRetention::Prune(db, &pruneError);
  if (pruned > 0)
    engine::Log::get().info("analytics store " + file.string() + ": " + std::to_string(pruned) +
                            " events past the store's bound of age or size removed");
  else if (pruned < 0)
    engine::Log::get().warning("analytics store " + file.string() + " could not be pruned: " + pruneError);
  if (sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kInsertLaunch, -1, &insertLaunch, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kInsertQueue, -1, &insertQueue, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kAddStat, -1, &addStat, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    return failed();
  }
  seedSequence();
  countQueue();
  fileOpen = true;
  return true;
}

void AnalyticsStore::Impl::seedSequence() {
  SqliteStatement fresh;
  if (sqlite3_prepare_v2(db,
                         "SELECT (SELECT count(*) FROM sqlite_sequence WHERE name = 'events'),"
                         " (SELECT count(*) FROM events)",
                         -1, &fresh.st, nullptr) != SQLITE_OK ||
      sqlite3_step(fresh.st) != SQLITE_ROW || sqlite3_column_int64(fresh.st, 0) != 0 ||
      sqlite3_column_int64(fresh.st, 1) != 0)
    return;
  std::ifstream in(AnalyticsStore::SentSequenceFile(file));
  int64_t sent = 0;
  if (!(in >> sent) || sent <= 0)
    return;
  SqliteStatement seed;
  if (sqlite3_prepare_v2(db, "INSERT INTO sqlite_sequence (name, seq) VALUES ('events', ?1)", -1, &seed.st,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(seed.st, 1, sent);
    if (sqlite3_step(seed.st) == SQLITE_DONE)
      engine::Log::get().info("analytics store " + file.string() +
                              ": a fresh file numbers its events after " + std::to_string(sent) +
                              ", the last the collector took");
  }
}

void AnalyticsStore::Impl::closeDb() {
  sqlite3_finalize(insert);
  sqlite3_finalize(insertLaunch);
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_finalize(insertQueue);
  sqlite3_finalize(addStat);
  insert = insertLaunch = begin = commit = insertQueue = addStat = nullptr;
  if (db)
    sqlite3_close(db);
  db = nullptr;
  fileOpen = false;
}

bool AnalyticsStore::Impl::setAside(std::string* where) {
  std::error_code ec;
  auto aside = file;
  aside += ".damaged-" + std::to_string(UnixMs());
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    aside = file;
    aside += ".damaged-" + std::to_string(UnixMs()) + "-" + std::to_string(n);
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    *where = "it could not be moved aside (" + ec.message() + ")";
    return false;
  }
  *where = "moved aside to " + aside.string();
  for (const char* suffix : {"-wal", "-shm"}) {
    auto side = file;
    side += suffix;
    if (!std::filesystem::exists(side, ec))
      continue;
    auto to = aside;
    to += suffix;
    std::filesystem::rename(side, to, ec);
    if (ec)
      *where += std::string(", its ") + suffix + " could not be moved (" + ec.message() + ")";
  }
  return true;
}

bool AnalyticsStore::Impl::open(std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  lastOpenTry = std::chrono::steady_clock::now();
  bool damaged = false;
  if (openFile(error, &damaged))
    return true;
  closeDb();
  if (!damaged)
    return false;  // a file that cannot be written now is left as it is
  // A damaged file is kept aside to be looked at later; the store starts afresh.
  std::string where;
  const bool moved = setAside(&where);
  engine::Log::get().error("analytics store " + file.string() + " is damaged (" + *error + "); " + where +
                           (moved ? " and a fresh store started" : ""));
  if (!moved)
    return false;
  if (openFile(error, &damaged))
    return true;
  closeDb();
  return false;
}

size_t AnalyticsStore::Impl::store(std::vector<Pending>& batch) {
  const bool wasFailing = !unsaved.empty();
  if (wasFailing) {
    // The kept events go first, so the file keeps report order.
    unsaved.insert(unsaved.end(), std::make_move_iterator(batch.begin()),
                   std::make_move_iterator(batch.end()));
    batch.swap(unsaved);
    unsaved.clear();
  }
  std::string error = "the file is not open";
  if (!db && std::chrono::steady_clock::now() - lastOpenTry >= kReopenInterval) {
    if (open(&error))
      engine::Log::get().info("analytics store " + file.string() + " can be written again");
  }
  lastCode = SQLITE_OK;
  bool ok = db && writeBatch(batch, &error);
  if (!ok && db && Damaged(lastCode)) {
    // Damaged under us: set the file aside and write this batch to a fresh one.
    closeDb();
    std::string where;
    const bool moved = setAside(&where);
    engine::Log::get().error("analytics store " + file.string() + " is damaged (" + error + "); " + where +
                             (moved ? " and a fresh store started" : ""));
    launch = 0;
    ok = moved && open(&error) && writeBatch(batch, &error);
  }
  if (ok) {
    toldWaiting = false;
    if (wasFailing)
      engine::Log::get().info("analytics store " + file.string() + ": the events kept in memory are written");
    const size_t n = batch.size();
    batch.clear();
    return n;
  }
  if (!wasFailing && !toldWaiting)  // one line when events start to wait, not one per batch
    engine::Log::get().error("analytics store " + file.string() + ": events could not be written (" + error +
                             "); they are kept in memory and written when the file takes them");
  toldWaiting = true;
  // Kept for the session, up to the queue's capacity again; past that the newest are dropped,
  // so what reaches the file stays a gap-free prefix.
  const size_t keep = std::min(batch.size(), std::max(capacity, kWakeBatch));
  unsaved.assign(std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.begin() + keep));
  if (keep < batch.size()) {
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = keep; i < batch.size(); ++i)
      drop("kept events at their limit");
  }
  batch.clear();
  return 0;
}

bool AnalyticsStore::Impl::writeBatch(std::vector<Pending>& batch, std::string* error) {
  if (sqlite3_step(begin) != SQLITE_DONE) {
    lastCode = sqlite3_errcode(db);
    *error = sqlite3_errmsg(db);
    sqlite3_reset(begin);
    return false;
  }
  sqlite3_reset(begin);
  // The launch's row is made with its first batch, so a launch that reports nothing leaves none.
  const bool newLaunch = launch == 0;
  if (newLaunch) {
    sqlite3_bind_int64(insertLaunch, 1, startedMs);
    int rc = sqlite3_step(insertLaunch);
    sqlite3_reset(insertLaunch);
    if (rc != SQLITE_DONE) {
      lastCode = sqlite3_errcode(db);
      *error = sqlite3_errmsg(db);
      Exec(db, "ROLLBACK", nullptr);
      return false;
    }
    launch = sqlite3_last_insert_rowid(db);
  }
  auto fail = [&] {
    lastCode = sqlite3_errcode(db);
    *error = sqlite3_errmsg(db);
    Exec(db, "ROLLBACK", nullptr);
    if (newLaunch)
      launch = 0;  // rolled back with the batch
    return false;
  };
  const bool queue = queueingOn;
  int64_t addedEvents = 0, addedBytes = 0, notQueued = 0;
  const int64_t startEvents = queuedEvents, startBytes = queuedBytes;
  for (const Pending& e : batch) {
    sqlite3_bind_int64(insert, 1, e.timeMs);
    sqlite3_bind_text(insert, 2, e.vendor.data(), static_cast<int>(e.vendor.size()), SQLITE_STATIC);
    if (e.name)
      sqlite3_bind_text(insert, 3, e.name->data(), static_cast<int>(e.name->size()), SQLITE_STATIC);
    else
      sqlite3_bind_null(insert, 3);
    sqlite3_bind_text(insert, 4, e.param.data(), static_cast<int>(e.param.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 5, launch);
    int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    if (rc != SQLITE_DONE)
      return fail();
    if (!queue)
      continue;
    const int64_t bytes = AnalyticsStore::kQueueRowBytes + static_cast<int64_t>(e.vendor.size()) +
                          static_cast<int64_t>(e.name ? e.name->size() : 0) +
                          static_cast<int64_t>(e.param.size());
    if (startEvents + addedEvents >= AnalyticsStore::kQueueMaxEvents ||
        startBytes + addedBytes + bytes > AnalyticsStore::kQueueMaxBytes) {
      ++notQueued;  // the newest are the ones left out
      continue;
    }
    sqlite3_bind_int64(insertQueue, 1, sqlite3_last_insert_rowid(db));
    sqlite3_bind_int64(insertQueue, 2, bytes);
    rc = sqlite3_step(insertQueue);
    sqlite3_reset(insertQueue);
    if (rc != SQLITE_DONE)
      return fail();
    ++addedEvents;
    addedBytes += bytes;
  }
  if (notQueued > 0) {
    sqlite3_bind_text(addStat, 1, "dropped", -1, SQLITE_STATIC);
    sqlite3_bind_int64(addStat, 2, notQueued);
    const int rc = sqlite3_step(addStat);
    sqlite3_reset(addStat);
    if (rc != SQLITE_DONE)
      return fail();
  }
  if (sqlite3_step(commit) != SQLITE_DONE) {
    sqlite3_reset(commit);
    return fail();
  }
  sqlite3_reset(commit);
  queuedEvents += addedEvents;
  queuedBytes += addedBytes;
  if (notQueued > 0 && !toldQueueFull) {  // once a run: `analytics status` counts them all
    engine::Log::get().warning(
        "analytics store " + file.string() +
        ": the upload queue is full; newer events are recorded but not queued for upload"
        " (counted as dropped)");
    toldQueueFull = true;
  }
  if (addedEvents > 0) {
    std::function<void()> tell;
    {
      std::lock_guard<std::mutex> lock(mutex);
      tell = wake;
    }
    if (tell)
      tell();
  }
  return true;
}

void AnalyticsStore::Impl::run() {
  // The file is opened (and checked, which takes a while for a large one) here, off the thread
  // that made the store.
  std::string error;
  if (!open(&error)) {
    toldWaiting = true;
    engine::Log::get().error("analytics store " + file.string() + " cannot be written (" + error +
                             "); events are kept in memory and written when it can be");
  }
  std::vector<Pending> batch;
  std::unique_lock<std::mutex> lock(mutex);
  opened = true;
  openedCv.notify_all();
  for (;;) {
    auto due = [&] {
      return stop || flushWanted > handled || queue.size() >= wakeAt || clearWanted || backfillWanted;
    };
    if (!due()) {
      workerIdle = true;
      // Nothing queued: asleep until something is (no wakeups of an idle game); then the batch
      // waits at most kMaxLatency for more.
      if (queue.empty())
        work.wait(lock, [&] { return due() || !queue.empty(); });
      if (!due())
        work.wait_for(lock, kMaxLatency, due);
      workerIdle = false;
    }
    if (clearWanted || backfillWanted) {
      const bool clear = clearWanted, backfill = backfillWanted;
      lock.unlock();
      maintainQueue(clear, backfill);
      lock.lock();
      clearWanted = clearWanted && !clear;
      backfillWanted = backfillWanted && !backfill;
      done.notify_all();
    }
    if (queue.empty() && (!stop || unsaved.empty())) {
      if (stop)
        return;
      continue;
    }
    batch.swap(queue);
    lock.unlock();
    room.notify_all();

    const size_t n = batch.size();
    const size_t written = store(batch);
    // A long run stays within the store's bound too (on this thread, between batches).
    sincePrune += written;
    if (sincePrune >= kPruneEvery && fileOpen) {
      sincePrune = 0;
      std::string pruneError;
      if (StoreRetention::Prune(db, &pruneError) < 0)
        engine::Log::get().warning("analytics store " + file.string() +
                                   " could not be pruned: " + pruneError);
      countQueue();
    }
    lock.lock();
    handled += n;  // written, or kept for the next batch
    writtenCount += written;
    done.notify_all();
    if (stop && queue.empty() && !unsaved.empty()) {
      // Closing: one last try, then what still cannot be written is lost and said so.
      lastOpenTry = {};
      lock.unlock();
      const size_t last = store(batch);
      lock.lock();
      writtenCount += last;
      if (!unsaved.empty()) {
        droppedCount += unsaved.size();
        engine::Log::get().error("analytics store " + file.string() + ": " + std::to_string(unsaved.size()) +
                                 " events of this run could not be written and are lost");
        unsaved.clear();
      }
      return;
    }
  }
}

void AnalyticsStore::Impl::drop(const char* why) {
  // Called with the lock held.
  ++droppedCount;
  if (droppedCount == 1 || droppedCount % 1000 == 0)
    engine::Log::get().warning("analytics store " + file.string() + ": event dropped (" + why + "), " +
                               std::to_string(droppedCount) + " dropped so far");
}

AnalyticsStore::AnalyticsStore(std::filesystem::path file, size_t capacity)
    : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  impl_->startedMs = UnixMs();
  impl_->capacity = capacity == 0 ? 1 : capacity;
  impl_->wakeAt = std::min(kWakeBatch, impl_->capacity);
  impl_->queue.reserve(std::min<size_t>(impl_->capacity, kWakeBatch * 4));
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

AnalyticsStore::~AnalyticsStore() {
  if (impl_->worker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      impl_->stop = true;
    }
    impl_->work.notify_one();
    impl_->worker.join();
  }
  impl_->closeDb();
}

bool AnalyticsStore::ok() const {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  impl_->openedCv.wait(lock, [&] { return impl_->opened; });
  return impl_->fileOpen;
}

const std::filesystem::path& AnalyticsStore::file() const {
  return impl_->file;
}

void AnalyticsStore::append(std::string_view vendor, const std::optional<std::string>& name,
                            std::string param) {
  Impl& s = *impl_;
  int64_t now = UnixMs();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.worker.joinable()) {
    s.drop("no store");
    return;
  }
  if (s.queue.size() >= s.capacity) {
    s.work.notify_one();
    if (!s.room.wait_for(lock, kFullWait, [&] { return s.queue.size() < s.capacity; })) {
      s.drop("queue full");
      return;
    }
  }
  s.queue.push_back({now, std::string(vendor), name, std::move(param)});
  ++s.queuedTotal;
  // The idle worker sleeps until the first event, and then until the batch is full or old enough.
  bool wake = s.workerIdle && (s.queue.size() == 1 || s.queue.size() == s.wakeAt);
  lock.unlock();
  if (wake)
    s.work.notify_one();
}

void AnalyticsStore::flush() {
  Impl& s = *impl_;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.worker.joinable())
    return;
  uint64_t ticket = s.queuedTotal;
  if (s.handled >= ticket && !s.clearWanted)
    return;
  s.flushWanted = std::max(s.flushWanted, ticket);
  s.work.notify_one();
  s.done.wait(lock, [&] { return s.handled >= ticket && !s.clearWanted; });
}

void AnalyticsStore::setQueueing(bool on, bool backfillLaunch) {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queueingOn = on;
  if (on && backfillLaunch && !s.backfilled) {
    s.backfilled = true;
    s.backfillWanted = true;
    s.work.notify_one();
  }
  if (!on)
    s.backfilled = true;  // events recorded while off stay off the queue
}

bool AnalyticsStore::queueing() const {
  return impl_->queueingOn;
}

void AnalyticsStore::clearQueue() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  s.clearWanted = true;
  s.backfillWanted = false;
  s.work.notify_one();
}

int64_t AnalyticsStore::queuedEvents() const {
  return impl_->queuedEvents;
}

int64_t AnalyticsStore::queuedBytes() const {
  return impl_->queuedBytes;
}

void AnalyticsStore::unqueued(int64_t events, int64_t bytes) {
  impl_->queuedEvents -= std::min<int64_t>(events, impl_->queuedEvents);
  impl_->queuedBytes -= std::min<int64_t>(bytes, impl_->queuedBytes);
}

void AnalyticsStore::setQueueListener(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->wake = std::move(wake);
}

uint64_t AnalyticsStore::written() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->writtenCount;
}

uint64_t AnalyticsStore::dropped() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->droppedCount;
}

namespace {

// A read-only connection to a store file that leaves the folder as it was. Without a write-ahead
// log beside the file (no writer running, none killed) the file is opened as immutable, so no
// -wal or -shm file is made; otherwise read-only through the existing log, which holds the newest
// events. When the log cannot be shared (a full disk or a read-only folder leaves no room for its
// index) the main file as it stands still lists everything up to the last checkpoint.
class ReadConnection {
 public:
  ~ReadConnection() { sqlite3_close(db_); }
  sqlite3* db() const { return db_; }

  // Opens `file` and runs `use` on it; with a log, `use` runs again on the immutable file when the
  // first try failed.
  static bool With(const std::filesystem::path& file, const std::function<bool(sqlite3*, std::string*)>& use,
                   std::string* error) {
    auto wal = file;
    wal += "-wal";
    std::error_code ec;
    const std::string uri = Uri(file);
    if (!std::filesystem::exists(wal, ec))
      return Try(uri + "?immutable=1", file, use, error);
    if (Try(uri + "?mode=ro", file, use, error))
      return true;
    std::string logError;
    return Try(uri + "?immutable=1", file, use, &logError);
  }

 private:
  static std::string Uri(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (char c : file.string()) {
      if (c == '%' || c == '?' || c == '#') {
        static constexpr char kHex[] = "0123456789abcdef";
        uri += '%';
        uri += kHex[static_cast<unsigned char>(c) >> 4];
        uri += kHex[c & 15];
      } else {
        uri += c;
      }
    }
    return uri;
  }

  static bool Try(const std::string& uri, const std::filesystem::path& file,
                  const std::function<bool(sqlite3*, std::string*)>& use, std::string* error) {
    ReadConnection c;
    if (sqlite3_open_v2(uri.c_str(), &c.db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
      *error = "cannot open the analytics store " + file.string() + ": " +
               (c.db_ ? sqlite3_errmsg(c.db_) : "out of memory");
      return false;
    }
    sqlite3_busy_timeout(c.db_, 2000);
    // A file of another shape is not read into; what is read is bounded.
    StoreSchemaCheck::Budget budget;
    StoreSchemaCheck::Bound(c.db_, &budget);
    if (const std::string why = StoreSchemaCheck::Check(c.db_); !why.empty()) {
      *error = "the analytics store " + file.string() + " was refused: " + why;
      return false;
    }
    return use(c.db_, error);
  }

  sqlite3* db_ = nullptr;
};

// Whether the file is known to have no `table` (false also when that cannot be read: the
// query of the table then says why).
bool TableMissing(sqlite3* db, const char* table) {
  SqliteStatement tables;
  return sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                            &tables.st, nullptr) == SQLITE_OK &&
         sqlite3_bind_text(tables.st, 1, table, -1, SQLITE_STATIC) == SQLITE_OK &&
         sqlite3_step(tables.st) == SQLITE_ROW && sqlite3_column_int(tables.st, 0) == 0;
}

}  // namespace

bool AnalyticsStore::ForEach(const std::filesystem::path& file,
                             const std::function<void(const AnalyticsEvent&)>& each, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    *error = "no analytics store at " + file.string();
    return false;
  }
  // Events handed on before a failed first try are not handed on again by the second.
  int64_t lastSeq = std::numeric_limits<int64_t>::min();
  return ReadConnection::With(
      file,
      [&](sqlite3* db, std::string* err) {
        // A writer killed between creating the file and its table leaves a database with no events.
        if (TableMissing(db, "events"))
          return true;
        SqliteStatement select;
        const char* sql = HasColumn(db, "events", "launch") ? kSelect : kSelectWithoutLaunch;
        if (sqlite3_prepare_v2(db, sql, -1, &select.st, nullptr) != SQLITE_OK) {
          *err = "cannot read the analytics store " + file.string() + ": " + sqlite3_errmsg(db);
          return false;
        }
        int rc;
        AnalyticsEvent e;
        while ((rc = sqlite3_step(select.st)) == SQLITE_ROW) {
          e.sequence = sqlite3_column_int64(select.st, 0);
          if (e.sequence <= lastSeq)
            continue;
          e.timeMs = sqlite3_column_int64(select.st, 1);
          e.vendor = ColumnText(select.st, 2);
          if (sqlite3_column_type(select.st, 3) != SQLITE_NULL)
            e.name = ColumnText(select.st, 3);
          else
            e.name.reset();
          e.param = ColumnText(select.st, 4);
          e.launch = sqlite3_column_int64(select.st, 5);  // NULL reads as 0
          lastSeq = e.sequence;
          each(e);
        }
        if (rc != SQLITE_DONE) {
          *err = "cannot read the analytics store " + file.string() + ": " + sqlite3_errmsg(db);
          return false;
        }
        return true;
      },
      error);
}

bool AnalyticsStore::ReadAll(const std::filesystem::path& file, std::vector<AnalyticsEvent>* out,
                             std::string* error) {
  out->clear();
  return ForEach(
      file, [&](const AnalyticsEvent& e) { out->push_back(e); }, error);
}

bool AnalyticsStore::LastLaunch(const std::filesystem::path& file, int64_t* out, std::string* error) {
  *out = 0;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    *error = "no analytics store at " + file.string();
    return false;
  }
  return ReadConnection::With(
      file,
      [&](sqlite3* db, std::string* err) {
        if (TableMissing(db, "events") || !HasColumn(db, "events", "launch"))
          return true;
        SqliteStatement st;
        if (sqlite3_prepare_v2(db, "SELECT ifnull(max(launch), 0) FROM events", -1, &st.st, nullptr) !=
                SQLITE_OK ||
            sqlite3_step(st.st) != SQLITE_ROW) {
          *err = "cannot read the analytics store " + file.string() + ": " + sqlite3_errmsg(db);
          return false;
        }
        *out = sqlite3_column_int64(st.st, 0);
        return true;
      },
      error);
}

bool AnalyticsStore::ReadUploadCounts(const std::filesystem::path& file, UploadCounts* out,
                                      std::string* error) {
  *out = UploadCounts{};
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    return true;
  return ReadConnection::With(
      file,
      [&](sqlite3* db, std::string* err) {
        *out = UploadCounts{};
        auto fail = [&] {
          *err = "cannot read the analytics store " + file.string() + ": " + sqlite3_errmsg(db);
          return false;
        };
        if (!TableMissing(db, "upload_queue")) {
          SqliteStatement count;
          if (sqlite3_prepare_v2(db, "SELECT count(*), total(bytes) FROM upload_queue", -1, &count.st,
                                 nullptr) != SQLITE_OK ||
              sqlite3_step(count.st) != SQLITE_ROW)
            return fail();
          out->queued = sqlite3_column_int64(count.st, 0);
          out->queuedBytes = static_cast<int64_t>(sqlite3_column_double(count.st, 1));
        }
        if (TableMissing(db, "upload_stats"))
          return true;
        SqliteStatement stats;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM upload_stats", -1, &stats.st, nullptr) !=
            SQLITE_OK)
          return fail();
        int rc;
        while ((rc = sqlite3_step(stats.st)) == SQLITE_ROW) {
          const std::string key = ColumnText(stats.st, 0);
          if (key == "sent")
            out->sent = sqlite3_column_int64(stats.st, 1);
          else if (key == "set_aside")
            out->setAside = sqlite3_column_int64(stats.st, 1);
          else if (key == "dropped")
            out->dropped = sqlite3_column_int64(stats.st, 1);
          else if (key == "last_outcome")
            out->lastOutcome = ColumnText(stats.st, 1);
          else if (key == "last_outcome_ms")
            out->lastOutcomeMs = sqlite3_column_int64(stats.st, 1);
        }
        return rc == SQLITE_DONE || fail();
      },
      error);
}

bool AnalyticsStore::Remove(const std::filesystem::path& file, std::string* error) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".sent-seq"}) {
    auto f = file;
    f += suffix;
    std::error_code ec;
    std::filesystem::remove(f, ec);
    if (ec) {
      *error = "cannot remove " + f.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace app
