// Reading the stored ad configuration of a data folder, read-only and bounded.
#include "app/report/StoredAdDocument.h"

#include <sqlite3.h>

#include "engine/TextFile.h"

namespace app {

namespace {
constexpr int kMaxBytes = 1024 * 1024;  // the SDK's limit of a configuration document
constexpr int kMaxSteps = 1'000'000;    // a crafted file cannot make the read run for long
}  // namespace

namespace {

// Reads one preference: its text or integer; none when absent or unreadable (`why` then says why).
bool ReadPreference(const std::filesystem::path& dataDir, const std::string& key,
                    std::optional<std::string>* text, std::optional<int32_t>* number, std::string* why) {
  const std::filesystem::path file = dataDir / "prefs.sqlite";
  std::error_code ec;
  // A missing store is no failure: the result is true and the outputs and `why` stay untouched.
  // The error_code overload keeps a file system error from throwing; such a file counts as absent.
  if (!std::filesystem::is_regular_file(file, ec))
    return true;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    *why = file.string() + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
    // SQLite can hand back a handle even when opening fails, so it is closed here too; closing
    // null does nothing.
    sqlite3_close(db);
    return false;
  }
  // Waits up to two seconds for a lock held by another connection before giving up.
  sqlite3_busy_timeout(db, 2000);
  int steps = 0;
  // Called about every 1000 virtual machine instructions. The 1001st call returns 1, which
  // interrupts the query and leads to the error branch below.
  sqlite3_progress_handler(
      db, 1000, [](void* n) { return ++*static_cast<int*>(n) > kMaxSteps / 1000 ? 1 : 0; }, &steps);
  bool ok = true;
  sqlite3_stmt* st = nullptr;
  // The cast makes length() count bytes; on text it would count characters. The size is thus
  // checked before the text is copied.
  const char* sql =
      "SELECT length(CAST(text_value AS BLOB)), text_value, int_value FROM prefs WHERE key = ?1";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    *why = file.string() + ": " + sqlite3_errmsg(db);
    ok = false;
  } else {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      // Text takes precedence; the integer column is looked at only when the text column holds no
      // text.
      if (sqlite3_column_type(st, 1) == SQLITE_TEXT) {
        const int bytes = sqlite3_column_int(st, 0);
        if (bytes > kMaxBytes) {
          *why = file.string() + ": the stored " + key + " is over 1 MB";
          ok = false;
        } else {
          *text = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                              static_cast<size_t>(sqlite3_column_bytes(st, 1)));
        }
      } else if (sqlite3_column_type(st, 2) == SQLITE_INTEGER) {
        *number = static_cast<int32_t>(sqlite3_column_int64(st, 2));
      }
    } else if (rc != SQLITE_DONE) {
      *why = file.string() + ": " + sqlite3_errmsg(db);
      ok = false;
    }
  }
  // The statement goes first, since sqlite3_close refuses while one is open. After a failed
  // prepare it is null, which finalize accepts.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return ok;
}

}  // namespace

// The success flag is dropped: none with `why` untouched means absent or not text, none with `why`
// set means the read failed.
std::optional<std::string> ReadStoredText(const std::filesystem::path& dataDir, const std::string& key,
                                          std::string* why) {
  std::optional<std::string> text;
  std::optional<int32_t> number;
  ReadPreference(dataDir, key, &text, &number, why);
  return text;
}

std::optional<int32_t> ReadStoredInt(const std::filesystem::path& dataDir, const std::string& key,
                                     std::string* why) {
  std::optional<std::string> text;
  std::optional<int32_t> number;
  ReadPreference(dataDir, key, &text, &number, why);
  return number;
}

std::optional<std::string> ReadStoredAdConfig(const std::filesystem::path& dataDir, std::string* why) {
  auto text = ReadStoredText(dataDir, "adconfig", why);
  // An empty stored copy counts as no copy, so ChooseAdDocument falls back to the shipped file.
  if (text && text->empty())
    return std::nullopt;
  return text;
}

AdDocumentChoice ChooseAdDocument(const std::filesystem::path& dataDir,
                                  const std::filesystem::path& shipped) {
  AdDocumentChoice choice;
  std::string why;
  if (auto stored = ReadStoredAdConfig(dataDir, &why)) {
    choice.text = std::move(stored);
    choice.origin = "stored copy in " + (dataDir / "prefs.sqlite").string();
    return choice;
  }
  // A failure to read the stored copy does not surface when the shipped file can be read: `error`
  // is set only if there is no text at all.
  choice.text = engine::TextFile::Read(shipped, kMaxBytes, &why);
  choice.origin = shipped.string();
  if (!choice.text)
    choice.error = shipped.string() + " " + why;
  return choice;
}

}  // namespace app
