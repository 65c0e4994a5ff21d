// Schema check and work bounds for analytics store files.
#include "app/host/StoreSchemaCheck.h"

#include "app/host/SqliteStatement.h"

#include <map>
#include <string_view>
#include <vector>

namespace app {

namespace {

// Compares a store file's schema with a fixed list of tables and limits how much work its
// connection may do. Check first walks sqlite_master, refusing any entry that does not belong, and
// then has CheckColumns compare each table found with its description. Both return an empty string
// for a match and a reason otherwise, with a separate flag for a schema that could not be read.
// Bound installs size limits and a progress handler that adds up steps in the caller's Budget.
struct Column {
  const char* name;
  const char* type;
};

// The tables this program writes, column by column in order. `optionalLast`: a file from before
// the last column was added lacks it.
struct Table {
  const char* name;
  std::vector<Column> columns;
  bool optionalLast = false;
};

// An empty type stands for a column declared without one. The list is static because Check keeps
// pointers to its elements.
const std::vector<Table>& OurTables() {
  static const std::vector<Table> tables = {
      {"events",
       {{"seq", "INTEGER"},
        {"time_ms", "INTEGER"},
        {"vendor", "TEXT"},
        {"name", "TEXT"},
        {"param", "TEXT"},
        {"launch", "INTEGER"}},
       true},
      {"launches", {{"id", "INTEGER"}, {"started_ms", "INTEGER"}}},
      {"upload_queue", {{"seq", "INTEGER"}, {"bytes", "INTEGER"}}},
      {"upload_aside", {{"seq", "INTEGER"}, {"status", "INTEGER"}}},
      {"upload_stats", {{"key", "TEXT"}, {"value", ""}}},
      {"sqlite_sequence", {{"name", ""}, {"seq", ""}}},
  };
  return tables;
}

// A NULL column, such as the SQL of an automatic index, reads as "".
std::string Text(sqlite3_stmt* st, int col) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return t ? std::string(t) : std::string();
}

// SQLite calls this about every 1000 virtual machine steps, and a non-zero answer interrupts the
// running statement. The count is not reset between statements: after 2,000,000 calls it equals
// kMaxSteps and work still goes on; the next call stops it, as does each one after that.
int OnProgress(void* user) {
  auto* budget = static_cast<StoreSchemaCheck::Budget*>(user);
  budget->steps += 1000;
  return budget->steps > StoreSchemaCheck::kMaxSteps ? 1 : 0;
}

// "" when `table`'s columns are exactly `t`'s (plain stored columns, our names and types).
std::string CheckColumns(sqlite3* db, const Table& t, bool* unreadable) {
  auto cannotRead = [&](std::string why) {
    if (unreadable)
      *unreadable = true;
    return why;
  };
  SqliteStatement info;
  // table_xinfo, unlike table_info, also lists hidden and generated columns, which the loop must
  // see to refuse them.
  const std::string sql = std::string("PRAGMA table_xinfo(\"") + t.name + "\")";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &info.st, nullptr) != SQLITE_OK)
    return cannotRead(std::string("its table ") + t.name + " cannot be read: " + sqlite3_errmsg(db));
  size_t n = 0;
  int rc;
  while ((rc = sqlite3_step(info.st)) == SQLITE_ROW) {
    const std::string name = Text(info.st, 1), type = Text(info.st, 2);
    const int hidden = sqlite3_column_int(info.st, 6);
    if (hidden != 0)
      return std::string("its table ") + t.name + " has a generated or hidden column \"" + name + "\"";
    // The range test comes first, since a table with extra columns would otherwise index past the
    // end of t.columns.
    if (n >= t.columns.size() || name != t.columns[n].name || type != t.columns[n].type)
      return std::string("its table ") + t.name + " has a column \"" + name + "\" " + type +
             " where this program writes " +
             (n < t.columns.size() ? std::string("\"") + t.columns[n].name + "\"" : std::string("none"));
    ++n;
  }
  if (rc != SQLITE_DONE)
    return cannotRead(std::string("its table ") + t.name + " cannot be read: " + sqlite3_errmsg(db));
  // For events, five of the six columns are enough, so a file without "launch" passes. When n is
  // below the minimum, t.columns[n] is the first column missing.
  const size_t least = t.optionalLast ? t.columns.size() - 1 : t.columns.size();
  if (n < least)
    return std::string("its table ") + t.name + " lacks the column \"" + t.columns[n].name + "\"";
  return {};
}

}  // namespace

void StoreSchemaCheck::Bound(sqlite3* db, Budget* budget) {
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxLength);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 64 * 1024);
  sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 64);
  sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 64);
  sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 4);
  sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, 100'000);
  sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
  sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 256);
  // Functions in a schema (defaults, checks, views) are not trusted to run, and the file cannot be
  // changed into another through SQL.
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // The handler keeps the raw pointer, so the budget must outlive its use by this connection.
  sqlite3_progress_handler(db, 1000, OnProgress, budget);
}

std::string StoreSchemaCheck::Check(sqlite3* db, bool* unreadable) {
  if (unreadable)
    *unreadable = false;
  // Used just for SQLite errors; a schema of the wrong shape returns its reason directly and
  // leaves the flag false.
  auto cannotRead = [&](std::string why) {
    if (unreadable)
      *unreadable = true;
    return why;
  };
  SqliteStatement master;
  if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &master.st,
                         nullptr) != SQLITE_OK)
    return cannotRead(std::string("its schema cannot be read: ") + sqlite3_errmsg(db));
  std::map<std::string, const Table*> known;
  for (const Table& t : OurTables())
    known[t.name] = &t;
  std::vector<const Table*> present;
  int entries = 0, rc;
  while ((rc = sqlite3_step(master.st)) == SQLITE_ROW) {
    if (++entries > kMaxSchemaEntries)
      return "its schema has more entries than a store of this program";
    const std::string type = Text(master.st, 0), name = Text(master.st, 1), table = Text(master.st, 2),
                      sql = Text(master.st, 3);
    if (type == "table") {
      auto it = known.find(name);
      if (it == known.end())
        return "it has a table \"" + name + "\" this program does not write";
      // A known name is not enough, because sqlite_master lists virtual tables with type "table"
      // too; the stored SQL tells them apart. The 20 is the length of the compared prefix.
      if (std::string_view(sql).substr(0, 20) == "CREATE VIRTUAL TABLE")
        return "its table \"" + name + "\" is a virtual table";
      present.push_back(it->second);
    } else if (type == "index") {
      // Only the indexes SQLite makes for a primary key or a unique column (no SQL of their own).
      if (!sql.empty() || name.rfind("sqlite_autoindex_", 0) != 0 || !known.count(table))
        return "it has an index \"" + name + "\" this program does not make";
    } else {
      return "it has a " + type + " \"" + name + "\" (this program makes no " + type + "s)";
    }
  }
  // The loop also ends on an error or an interrupt, and a partly read schema must not count as a
  // match.
  if (rc != SQLITE_DONE)
    return cannotRead(std::string("its schema cannot be read: ") + sqlite3_errmsg(db));
  for (const Table* t : present)
    if (std::string why = CheckColumns(db, *t, unreadable); !why.empty())
      return why;
  return {};
}

}  // namespace app
