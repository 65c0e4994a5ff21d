// Preference store on SQLite: one table of typed values, every write committed at once.
//
// The file is opened in WAL mode with full sync, so a committed write survives a crash, a kill or a
// power cut. At open the file is checked (quick_check, our table, our statements); a file that is not
// a sound preference database is moved aside with its journal files and a fresh store started. A
// file that merely cannot be opened right now (locked by another process, an I/O error) is left
// untouched and the session keeps its preferences in memory.
#include "engine/PreferenceStore.h"

#include <sqlite3.h>

#include <chrono>
#include <string>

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

enum class OpenOutcome { Ok, Damaged, Unavailable };

// Whether a failure means the file's content is at fault (as opposed to a lock or an I/O error).
OpenOutcome Classify(sqlite3* db) {
  switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:  // the schema is not ours (e.g. a "prefs" table with other columns)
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

// Opens `file` and checks that it is a sound preference database whose statements prepare.
// On success `*dbOut` is set; otherwise nothing is left open and `why` says what failed.
// Nothing is written to the file until it has passed the checks, and a connection that fails
// them closes without a checkpoint, so a damaged file and its -wal stay exactly as they were.
OpenOutcome OpenChecked(const std::string& file, sqlite3** dbOut, std::string* why) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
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
      if (!ok)
        return fail(Classify(db), std::string("not a preference store (") + sqlite3_errmsg(db) + ")");
    }
  }

  if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA synchronous=FULL") ||
      !Exec(db,
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
            "text_value TEXT, int_value INTEGER)"))
    return fail(Classify(db), sqlite3_errmsg(db));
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
  close();
}

void PreferenceStore::close() {
  delete st_;
  st_ = nullptr;
  if (db_)
    sqlite3_close(db_);
  db_ = nullptr;
}

void PreferenceStore::open() {
  std::error_code ec;
  if (path_.has_parent_path())
    std::filesystem::create_directories(path_.parent_path(), ec);
  std::string why;
  OpenOutcome outcome = OpenChecked(path_.string(), &db_, &why);
  if (outcome == OpenOutcome::Damaged) {
    // Keep the damaged file (and its journal files) for inspection and start afresh.
    std::filesystem::path to = SetAsideName(path_);
    std::filesystem::rename(path_, to, ec);
    if (ec) {
      why += "; it could not be moved aside: " + ec.message();
    } else {
      setAside_ = to;
      for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path side = WithSuffix(path_, suffix);
        if (std::filesystem::exists(side, ec))
          std::filesystem::rename(side, WithSuffix(to, suffix), ec);
      }
      Log::get().error("The preference store " + path_.string() + " is damaged (" + why +
                       "); it was moved to " + setAside_.string() + " and a fresh store started");
      outcome = OpenChecked(path_.string(), &db_, &why);
    }
  }
  if (outcome != OpenOutcome::Ok) {
    Log::get().error("The preference store " + path_.string() + " cannot be used (" + why +
                     "); preferences are kept in memory only for this run");
    OpenChecked(":memory:", &db_, &why);
  }
  st_ = new Statements();
  Prepare(db_, kGetSql, &st_->get);
  Prepare(db_, kSetTextSql, &st_->setText);
  Prepare(db_, kSetIntSql, &st_->setInt);
  Prepare(db_, kDeleteSql, &st_->del);
}

namespace {

void BindKey(sqlite3_stmt* s, std::string_view key) {
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

void Finish(sqlite3_stmt* s) {
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}

void Run(sqlite3* db, sqlite3_stmt* s, const char* what, std::string_view key) {
  if (sqlite3_step(s) != SQLITE_DONE)
    Log::get().error(std::string("The preference store could not ") + what + " \"" + std::string(key) +
                     "\": " + sqlite3_errmsg(db));
  Finish(s);
}

}  // namespace

std::optional<std::string> PreferenceStore::getString(std::string_view key) const {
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
  sqlite3_stmt* s = st_->get;
  BindKey(s, key);
  std::optional<int32_t> out;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == kKindInt)
    out = static_cast<int32_t>(sqlite3_column_int64(s, 2));
  Finish(s);
  return out;
}

bool PreferenceStore::has(std::string_view key) const {
  sqlite3_stmt* s = st_->get;
  BindKey(s, key);
  bool found = sqlite3_step(s) == SQLITE_ROW;
  Finish(s);
  return found;
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
  sqlite3_stmt* s = st_->setText;
  BindKey(s, key);
  sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  Run(db_, s, "store", key);
}

void PreferenceStore::setInt(std::string_view key, int32_t value) {
  sqlite3_stmt* s = st_->setInt;
  BindKey(s, key);
  sqlite3_bind_int64(s, 2, value);
  Run(db_, s, "store", key);
}

void PreferenceStore::remove(std::string_view key) {
  sqlite3_stmt* s = st_->del;
  BindKey(s, key);
  Run(db_, s, "delete", key);
}

}  // namespace engine
