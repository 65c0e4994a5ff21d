// Preference store on SQLite: one table of typed values, every write committed at once.
#include "engine/PreferenceStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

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

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Opens the file and checks that it is a sound preference database.
sqlite3* OpenChecked(const std::filesystem::path& file, std::string* why) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    *why = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* check = nullptr;
  bool ok = false;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
      sqlite3_step(check) == SQLITE_ROW) {
    const unsigned char* r = sqlite3_column_text(check, 0);
    ok = r && std::string(reinterpret_cast<const char*>(r)) == "ok";
    if (!ok)
      *why = r ? reinterpret_cast<const char*>(r) : "integrity check failed";
  } else {
    *why = sqlite3_errmsg(db);
  }
  sqlite3_finalize(check);
  if (ok && !(Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL") &&
              Exec(db,
                   "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                   "text_value TEXT, int_value INTEGER)"))) {
    ok = false;
    *why = sqlite3_errmsg(db);
  }
  if (!ok) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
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
  db_ = OpenChecked(path_, &why);
  if (!db_) {
    // Keep the damaged file (and its journal) for inspection and start afresh.
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    setAside_ = path_;
    setAside_ += ".damaged-" + std::to_string(stamp.count());
    std::filesystem::rename(path_, setAside_, ec);
    for (const char* suffix : {"-wal", "-shm"}) {
      std::filesystem::path side = path_;
      side += suffix;
      std::filesystem::path to = setAside_;
      to += suffix;
      if (std::filesystem::exists(side, ec))
        std::filesystem::rename(side, to, ec);
    }
    Log::get().error("The preference store " + path_.string() + " is damaged (" + why +
                     "); it was moved to " + setAside_.string() + " and a fresh store started");
    db_ = OpenChecked(path_, &why);
    if (!db_) {
      Log::get().error("The preference store " + path_.string() + " cannot be created: " + why +
                       "; preferences are kept in memory only");
      db_ = OpenChecked(":memory:", &why);
    }
  }
  st_ = new Statements();
  sqlite3_prepare_v2(db_, "SELECT kind, text_value, int_value FROM prefs WHERE key = ?1", -1, &st_->get,
                     nullptr);
  sqlite3_prepare_v2(
      db_,
      "INSERT INTO prefs (key, kind, text_value, int_value) VALUES (?1, 0, ?2, NULL) "
      "ON CONFLICT(key) DO UPDATE SET kind = 0, text_value = excluded.text_value, int_value = NULL",
      -1, &st_->setText, nullptr);
  sqlite3_prepare_v2(
      db_,
      "INSERT INTO prefs (key, kind, text_value, int_value) VALUES (?1, 1, NULL, ?2) "
      "ON CONFLICT(key) DO UPDATE SET kind = 1, text_value = NULL, int_value = excluded.int_value",
      -1, &st_->setInt, nullptr);
  sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &st_->del, nullptr);
}

namespace {

void BindKey(sqlite3_stmt* s, std::string_view key) {
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

void Run(sqlite3* db, sqlite3_stmt* s, const char* what, std::string_view key) {
  int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE)
    Log::get().error(std::string("The preference store could not ") + what + " \"" + std::string(key) +
                     "\": " + sqlite3_errmsg(db));
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}

}  // namespace

std::optional<std::string> PreferenceStore::getString(std::string_view key) const {
  sqlite3_stmt* s = st_->get;
  BindKey(s, key);
  std::optional<std::string> out;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == kKindText) {
    const void* p = sqlite3_column_blob(s, 1);
    int n = sqlite3_column_bytes(s, 1);
    out = p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return out;
}

std::optional<int32_t> PreferenceStore::getInt(std::string_view key) const {
  sqlite3_stmt* s = st_->get;
  BindKey(s, key);
  std::optional<int32_t> out;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == kKindInt)
    out = static_cast<int32_t>(sqlite3_column_int64(s, 2));
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return out;
}

bool PreferenceStore::has(std::string_view key) const {
  sqlite3_stmt* s = st_->get;
  BindKey(s, key);
  bool found = sqlite3_step(s) == SQLITE_ROW;
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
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
