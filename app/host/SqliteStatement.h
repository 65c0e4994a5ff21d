// A prepared SQLite statement that is finalized when it goes out of scope, and the text of one of
// its columns (NULL reads as ""; embedded NUL bytes are kept).
#pragma once

#include <sqlite3.h>

#include <string>

namespace app {

struct SqliteStatement {
  sqlite3_stmt* st = nullptr;

  SqliteStatement() = default;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement() { sqlite3_finalize(st); }
};

inline std::string ColumnText(sqlite3_stmt* st, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

}  // namespace app
