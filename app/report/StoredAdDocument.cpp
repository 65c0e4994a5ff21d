// Reading the stored ad configuration of a data folder, read-only and bounded.
#include "app/report/StoredAdDocument.h"

#include <sqlite3.h>

#include "engine/TextFile.h"

namespace app {

namespace {
constexpr int kMaxBytes = 1024 * 1024;  // the SDK's limit of a configuration document
constexpr int kMaxSteps = 1'000'000;    // a crafted file cannot make the read run for long
}  // namespace

std::optional<std::string> ReadStoredAdConfig(const std::filesystem::path& dataDir, std::string* why) {
  const std::filesystem::path file = dataDir / "prefs.sqlite";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return std::nullopt;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    *why = file.string() + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_busy_timeout(db, 2000);
  int steps = 0;
  sqlite3_progress_handler(
      db, 1000, [](void* n) { return ++*static_cast<int*>(n) > kMaxSteps / 1000 ? 1 : 0; }, &steps);
  std::optional<std::string> out;
  sqlite3_stmt* st = nullptr;
  const char* sql = "SELECT length(CAST(text_value AS BLOB)), text_value FROM prefs WHERE key = 'adconfig'";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    *why = file.string() + ": " + sqlite3_errmsg(db);
  } else {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 1) == SQLITE_TEXT) {
      const int bytes = sqlite3_column_int(st, 0);
      if (bytes > kMaxBytes)
        *why = file.string() + ": the stored ad configuration is over 1 MB";
      else if (bytes > 0)
        out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                          static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      *why = file.string() + ": " + sqlite3_errmsg(db);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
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
  choice.text = engine::TextFile::Read(shipped, kMaxBytes, &why);
  choice.origin = shipped.string();
  if (!choice.text)
    choice.error = shipped.string() + " " + why;
  return choice;
}

}  // namespace app
