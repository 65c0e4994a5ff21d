// Preference store on SQLite: one table of typed values, every write committed at once.
//
// The file is opened in WAL mode with full sync, so a committed write survives a crash, a kill or a
// power cut. At open the file is checked (quick_check, our table, our statements). Only a file that
// SQLite calls damaged (SQLITE_CORRUPT, SQLITE_NOTADB, a failed integrity check) or whose schema is
// not ours is moved aside with its journal files, and a fresh store started; the move is checked.
// A file that cannot be opened for writing (read-only file or folder, full disk, a lock, an I/O
// error) is left untouched: it is read as it is when SQLite can read it, and the run's changes are
// kept in memory on top of it. Changes whose write fails are kept the same way and written again
// before each later write and at close, so neither progress nor what the file holds is lost.
#include "engine/PreferenceStore.h"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <utility>

#include "engine/Log.h"

namespace engine {

struct PreferenceStore::Statements {
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* setText = nullptr;
  sqlite3_stmt* setInt = nullptr;
  sqlite3_stmt* del = nullptr;
  ~Statements() {
    for (sqlite3_stmt* s : {get, setText, setInt, del})
      sqlite3_finalize(s);
  }
};

namespace {

constexpr int kKindText = 0;
constexpr int kKindInt = 1;
// How long a write or the open check waits for another process holding the file.
constexpr int kBusyTimeoutMs = 5000;

// How often a store that could not write its file tries to open it for writing again.
constexpr auto kReopenInterval = std::chrono::seconds(10);

enum class OpenOutcome { Ok, Damaged, Unavailable };

// Whether SQLite says the file's content is at fault (as opposed to a lock, a full disk, a
// permission or another I/O error, which leave the file as it is).
OpenOutcome Classify(sqlite3* db) {
  switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return OpenOutcome::Damaged;
    default:
      return OpenOutcome::Unavailable;
  }
}

constexpr const char* kGetSql = "SELECT kind, text_value, int_value FROM prefs WHERE key = ?1";
constexpr const char* kSetTextSql =
    "INSERT INTO prefs (key, kind, text_value, int_value) VALUES (?1, 0, ?2, NULL) "
    "ON CONFLICT(key) DO UPDATE SET kind = 0, text_value = excluded.text_value, int_value = NULL";
constexpr const char* kSetIntSql =
    "INSERT INTO prefs (key, kind, text_value, int_value) VALUES (?1, 1, NULL, ?2) "
    "ON CONFLICT(key) DO UPDATE SET kind = 1, text_value = NULL, int_value = excluded.int_value";
constexpr const char* kDeleteSql = "DELETE FROM prefs WHERE key = ?1";
// One statement, so two processes counting at once each add one: a positive integer goes up by one
// (it stays at the largest 32-bit value), anything else (absent, a text, zero or less) becomes 1.
constexpr const char* kIncrementSql =
    "INSERT INTO prefs (key, kind, text_value, int_value) VALUES (?1, 1, NULL, 1) "
    "ON CONFLICT(key) DO UPDATE SET kind = 1, text_value = NULL, int_value = "
    "CASE WHEN kind = 1 AND int_value > 0 THEN min(int_value + 1, 2147483647) ELSE 1 END "
    "RETURNING int_value";

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt** out) {
  return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
}

// The first column of the statement's first row as text; false when it yields no row.
bool QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* s = nullptr;
  bool ok = Prepare(db, sql, &s) && sqlite3_step(s) == SQLITE_ROW;
  if (ok) {
    const unsigned char* t = sqlite3_column_text(s, 0);
    *out = t ? reinterpret_cast<const char*>(t) : "";
  }
  sqlite3_finalize(s);
  return ok;
}

// How OpenChecked opens the file.
enum class Access {
  Write,     // read-write, created when missing
  Read,      // read-only, sharing the file's -wal and -shm with writers
  Snapshot,  // read-only from a folder where not even -shm can be made: the main file as it is
};

// Opens `file` and checks that it is a sound preference database whose statements prepare.
// On success `*dbOut` is set; otherwise nothing is left open and `why` says what failed.
// Nothing is written to the file until it has passed the checks, and a connection that fails
// them closes without a checkpoint, so a damaged file and its -wal stay exactly as they were.
OpenOutcome OpenChecked(const std::string& file, Access access, sqlite3** dbOut, std::string* why) {
  sqlite3* db = nullptr;
  int flags = access == Access::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  std::string name = file;
  if (access == Access::Snapshot) {
    flags |= SQLITE_OPEN_URI;
    name = "file:";
    for (char c : file) {  // percent-encode what a URI path may not hold as it is
      if (c == '%' || c == '?' || c == '#') {
        static const char* hex = "0123456789ABCDEF";
        name += '%';
        name += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
        name += hex[static_cast<unsigned char>(c) & 0xf];
      } else {
        name += c;
      }
    }
    name += "?immutable=1";
  }
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    *why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return OpenOutcome::Unavailable;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  auto fail = [&](OpenOutcome outcome, std::string reason) {
    *why = std::move(reason);
    sqlite3_close(db);
    return outcome;
  };

  std::string verdict;
  if (!QueryText(db, "PRAGMA quick_check", &verdict))
    return fail(Classify(db), sqlite3_errmsg(db));
  if (verdict != "ok")
    return fail(OpenOutcome::Damaged, "integrity check: " + verdict);

  std::string tables;
  if (!QueryText(db, "SELECT count(*) FROM sqlite_master WHERE name = 'prefs'", &tables))
    return fail(Classify(db), sqlite3_errmsg(db));
  if (tables != "0") {
    for (const char* sql : {kGetSql, kSetTextSql, kSetIntSql, kDeleteSql}) {
      sqlite3_stmt* probe = nullptr;
      bool ok = Prepare(db, sql, &probe);
      sqlite3_finalize(probe);
      // A plain SQL error here means a "prefs" table of another shape: not our file.
      if (!ok)
        return fail((sqlite3_errcode(db) & 0xff) == SQLITE_ERROR ? OpenOutcome::Damaged : Classify(db),
                    std::string("not a preference store (") + sqlite3_errmsg(db) + ")");
    }
  } else if (access != Access::Write) {
    return fail(OpenOutcome::Unavailable, "no preferences in it yet");
  }
  if (access != Access::Write) {
    *dbOut = db;
    return OpenOutcome::Ok;
  }

  if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA synchronous=FULL") ||
      !Exec(db,
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
            "text_value TEXT, int_value INTEGER)"))
    return fail(Classify(db), sqlite3_errmsg(db));
  if (sqlite3_db_readonly(db, "main") == 1)  // a write-protected file opens read-only
    return fail(OpenOutcome::Unavailable, "the file is read-only");
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  *dbOut = db;
  return OpenOutcome::Ok;
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, const std::string& suffix) {
  std::filesystem::path out = p;
  out += suffix;
  return out;
}

// A name beside `file` for its damaged copy that no earlier copy uses.
std::filesystem::path SetAsideName(const std::filesystem::path& file) {
  auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  std::string base = ".damaged-" + std::to_string(stamp.count());
  std::filesystem::path to = WithSuffix(file, base);
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(to, ec) || std::filesystem::exists(WithSuffix(to, "-wal"), ec); ++n)
    to = WithSuffix(file, base + "-" + std::to_string(n));
  return to;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : path_(std::move(file)) {
  open();
}

PreferenceStore::~PreferenceStore() {
  if (!unsaved_.empty() && !retryUnsaved(true))
    Log::get().error("The preference store " + path_.string() + " could not write " +
                     std::to_string(unsaved_.size()) + " changes of this run; they are lost");
  close();
}

void PreferenceStore::close() {
  delete st_;
  st_ = nullptr;
  if (db_)
    sqlite3_close(db_);
  db_ = nullptr;
}

namespace {
// Prepares the store's statements on an open connection.
void PrepareAll(sqlite3* db, sqlite3_stmt** get, sqlite3_stmt** setText, sqlite3_stmt** setInt,
                sqlite3_stmt** del) {
  Prepare(db, kGetSql, get);
  Prepare(db, kSetTextSql, setText);
  Prepare(db, kSetIntSql, setInt);
  Prepare(db, kDeleteSql, del);
}
}  // namespace

void PreferenceStore::open() {
  std::error_code ec;
  if (path_.has_parent_path())
    std::filesystem::create_directories(path_.parent_path(), ec);
  std::string why;
  OpenOutcome outcome = OpenChecked(path_.string(), Access::Write, &db_, &why);
  if (outcome == OpenOutcome::Damaged) {
    // Keep the damaged file (and its journal files) to be looked at later and start afresh.
    std::filesystem::path to = SetAsideName(path_);
    std::filesystem::rename(path_, to, ec);
    if (ec) {
      why += "; it could not be moved aside (" + ec.message() + ")";
      outcome = OpenOutcome::Unavailable;
    } else {
      setAside_ = to;
      std::string sides;
      for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path side = WithSuffix(path_, suffix);
        if (!std::filesystem::exists(side, ec))
          continue;
        std::filesystem::rename(side, WithSuffix(to, suffix), ec);
        if (ec)
          sides += std::string("; its ") + suffix + " could not be moved (" + ec.message() + ")";
      }
      Log::get().error("The preference store " + path_.string() + " is damaged (" + why +
                       "); it was moved to " + setAside_.string() + sides + " and a fresh store started");
      outcome = OpenChecked(path_.string(), Access::Write, &db_, &why);
    }
  }
  if (outcome == OpenOutcome::Ok) {
    mode_ = Mode::ReadWrite;
  } else {
    // Read what the file holds, if SQLite can, and keep this run's changes in memory on top of it.
    std::string readWhy;
    if (OpenChecked(path_.string(), Access::Read, &db_, &readWhy) == OpenOutcome::Ok ||
        OpenChecked(path_.string(), Access::Snapshot, &db_, &readWhy) == OpenOutcome::Ok) {
      mode_ = Mode::ReadOnly;
      Log::get().error("The preference store " + path_.string() + " cannot be written (" + why +
                       "); it is read as it is and this run's changes are kept in memory");
    } else {
      mode_ = Mode::Memory;
      Log::get().error("The preference store " + path_.string() + " cannot be used (" + why +
                       "); this run's preferences are kept in memory and written if it becomes usable");
    }
    lastReopen_ = std::chrono::steady_clock::now();
  }
  if (db_) {
    st_ = new Statements();
    PrepareAll(db_, &st_->get, &st_->setText, &st_->setInt, &st_->del);
  }
}

bool PreferenceStore::reopenWritable(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - lastReopen_ < kReopenInterval)
    return false;
  lastReopen_ = time;
  sqlite3* db = nullptr;
  std::string why;
  if (OpenChecked(path_.string(), Access::Write, &db, &why) != OpenOutcome::Ok)
    return false;
  close();
  db_ = db;
  st_ = new Statements();
  PrepareAll(db_, &st_->get, &st_->setText, &st_->setInt, &st_->del);
  mode_ = Mode::ReadWrite;
  Log::get().info("The preference store " + path_.string() + " can be written again");
  return true;
}

namespace {

void BindKey(sqlite3_stmt* s, std::string_view key) {
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

void Finish(sqlite3_stmt* s) {
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}

}  // namespace

bool PreferenceStore::write(std::string_view key, const Value& value, std::string* why, bool reopenNow) {
  if (mode_ != Mode::ReadWrite && !reopenWritable(reopenNow)) {
    *why = mode_ == Mode::ReadOnly ? "the file is open read-only" : "the file cannot be used";
    return false;
  }
  sqlite3_stmt* s = nullptr;
  if (const auto* text = std::get_if<std::string>(&value)) {
    s = st_->setText;
    BindKey(s, key);
    sqlite3_bind_text(s, 2, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  } else if (const auto* number = std::get_if<int32_t>(&value)) {
    s = st_->setInt;
    BindKey(s, key);
    sqlite3_bind_int64(s, 2, *number);
  } else {
    s = st_->del;
    BindKey(s, key);
  }
  const bool ok = s && sqlite3_step(s) == SQLITE_DONE;
  if (!ok)
    *why = sqlite3_errmsg(db_);
  if (s)
    Finish(s);
  return ok;
}

bool PreferenceStore::retryUnsaved(bool reopenNow) {
  std::string why;
  while (!unsaved_.empty()) {
    auto it = unsaved_.begin();
    if (!write(it->first, it->second, &why, reopenNow))
      return false;
    unsaved_.erase(it);
  }
  Log::get().info("The preference store " + path_.string() + " wrote the changes it had kept in memory");
  return true;
}

void PreferenceStore::put(std::string_view key, Value value) {
  const bool waiting = !unsaved_.empty();
  if (waiting)
    retryUnsaved(false);
  std::string why;
  if (unsaved_.empty() && write(key, value, &why, false))
    return;
  // One line when changes start to wait (not one per change); a store that could not open its
  // file for writing said so at open.
  if (unsaved_.empty() && !waiting && mode_ == Mode::ReadWrite)
    Log::get().error("The preference store " + path_.string() + " could not store \"" + std::string(key) +
                     "\" (" + (why.empty() ? "earlier changes wait" : why) +
                     "); changes are kept in memory and written again with the next change");
  auto it = unsaved_.find(key);
  if (it == unsaved_.end())
    unsaved_.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}

const PreferenceStore::Value* PreferenceStore::unsaved(std::string_view key) const {
  auto it = unsaved_.find(key);
  return it == unsaved_.end() ? nullptr : &it->second;
}

std::optional<std::string> PreferenceStore::getString(std::string_view key) const {
  if (const Value* v = unsaved(key)) {
    const auto* text = std::get_if<std::string>(v);
    return text ? std::optional<std::string>(*text) : std::nullopt;
  }
  if (!st_)
    return std::nullopt;
  sqlite3_stmt* s = st_->get;
  BindKey(s, key);
  std::optional<std::string> out;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == kKindText) {
    // Read as bytes so that texts holding NUL characters come back whole.
    const void* p = sqlite3_column_blob(s, 1);
    int n = sqlite3_column_bytes(s, 1);
    out = p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  Finish(s);
  return out;
}

std::optional<int32_t> PreferenceStore::getInt(std::string_view key) const {
  if (const Value* v = unsaved(key)) {
    const auto* number = std::get_if<int32_t>(v);
    return number ? std::optional<int32_t>(*number) : std::nullopt;
  }
  if (!st_)
    return std::nullopt;
  sqlite3_stmt* s = st_->get;
  BindKey(s, key);
  std::optional<int32_t> out;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == kKindInt)
    out = static_cast<int32_t>(sqlite3_column_int64(s, 2));
  Finish(s);
  return out;
}

bool PreferenceStore::has(std::string_view key) const {
  if (const Value* v = unsaved(key))
    return !std::holds_alternative<Removed>(*v);
  if (!st_)
    return false;
  sqlite3_stmt* s = st_->get;
  BindKey(s, key);
  bool found = sqlite3_step(s) == SQLITE_ROW;
  Finish(s);
  return found;
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
  put(key, std::string(value));
}

void PreferenceStore::setInt(std::string_view key, int32_t value) {
  put(key, value);
}

void PreferenceStore::remove(std::string_view key) {
  put(key, Removed{});
}

int32_t PreferenceStore::incrementInt(std::string_view key) {
  if (unsaved_.empty() && (mode_ == Mode::ReadWrite || reopenWritable(false)) && db_) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, kIncrementSql, -1, &s, nullptr) == SQLITE_OK) {
      BindKey(s, key);
      std::optional<int32_t> value;
      if (sqlite3_step(s) == SQLITE_ROW)
        value = static_cast<int32_t>(sqlite3_column_int64(s, 0));
      // Stepped to the end so the change is committed before the statement goes.
      while (value && sqlite3_step(s) == SQLITE_ROW) {
      }
      sqlite3_finalize(s);
      if (value)
        return *value;
    } else {
      sqlite3_finalize(s);
    }
  }
  // Not writable now: counted in memory like any other change (and written with the next one).
  const int32_t current = getInt(key).value_or(0);
  const int32_t next = current <= 0 ? 1 : (current == INT32_MAX ? current : current + 1);
  put(key, next);
  return next;
}

}  // namespace engine
