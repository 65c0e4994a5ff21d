// Crafted analytics stores: a file whose schema is not the one this program writes (a generated
// column that builds 100 MB per row, a view or a trigger in place of a table, a table of its own,
// another shape of events) is refused by the readers with the file named, before any row is
// read; the writer sets it aside like a damaged file instead of reading into it or adding tables.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sstream>
#include <string>

#include "app/commands/EventsCommand.h"
#include "app/host/AnalyticsStore.h"
#include "app/host/StoreRetention.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using app::AnalyticsStore;

void Exec(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* msg = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "") << sql;
  sqlite3_free(msg);
  sqlite3_close(db);
}

// Names of the tables in `file`.
std::string Tables(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st,
                       nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " ";
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

const char* kEvents =
    "CREATE TABLE events (seq INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL, vendor TEXT NOT "
    "NULL,"
    " name TEXT, param TEXT NOT NULL, launch INTEGER);";
const char* kRow =
    "INSERT INTO events (time_ms, vendor, name, param, launch) VALUES (1, 'umeng', 'a', 'p', 1);";

struct CraftedCase {
  const char* name;
  std::string sql;
  const char* refusal;  // part of the reason given
};

void PrintTo(const CraftedCase& c, std::ostream* os) {
  *os << c.name;
}

class CraftedStore : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedStore, IsRefusedByTheReadersAndSetAsideByTheWriter) {
  const CraftedCase& c = GetParam();
  testsupport::TestPlatform platform;
  testsupport::TempDir dir;
  const fs::path file = AnalyticsStore::FileIn(dir.path());
  Exec(file, c.sql);
  const std::string tablesBefore = Tables(file);

  std::string error;
  int rows = 0;
  EXPECT_FALSE(AnalyticsStore::ForEach(
      file, [&](const app::AnalyticsEvent&) { ++rows; }, &error));
  EXPECT_EQ(rows, 0);
  EXPECT_NE(error.find("the analytics store " + file.string() + " was refused: "), std::string::npos)
      << error;
  EXPECT_NE(error.find(c.refusal), std::string::npos) << error;

  // The events command and the report say which file was refused.
  std::ostringstream out, err;
  EXPECT_NE(app::RunEventsCommand(dir.path(), false, out, err), 0);
  EXPECT_NE(err.str().find(file.string()), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("was refused"), std::string::npos) << err.str();

  // The writer moves it aside untouched and starts a store of its own.
  {
    AnalyticsStore store(file);
    EXPECT_TRUE(store.ok());
    store.append("umeng", "after", "reporter,unity");
  }
  std::vector<app::AnalyticsEvent> events;
  ASSERT_TRUE(AnalyticsStore::ReadAll(file, &events, &error)) << error;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, std::optional<std::string>("after"));
  fs::path aside;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().find(".damaged-") != std::string::npos &&
        e.path().extension().string().find("wal") == std::string::npos &&
        e.path().extension().string().find("shm") == std::string::npos)
      aside = e.path();
  ASSERT_FALSE(aside.empty()) << "the crafted file was not set aside";
  EXPECT_EQ(Tables(aside), tablesBefore) << "a table was added to the crafted file";
  EXPECT_TRUE(platform.log().contains("not a store of this program"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CraftedStore,
    ::testing::Values(
        CraftedCase{"GeneratedColumn",
                    "CREATE TABLE events (seq INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,"
                    " vendor TEXT NOT NULL, name TEXT, param TEXT GENERATED ALWAYS AS"
                    " (printf('%.*c', 100000000, 'x')) VIRTUAL, launch INTEGER);"
                    "INSERT INTO events (time_ms, vendor, name, launch) VALUES (1, 'umeng', 'a', 1);",
                    "generated or hidden column"},
        CraftedCase{"View", "CREATE TABLE t (x); CREATE VIEW events AS SELECT * FROM t;", "table \"t\""},
        CraftedCase{
            "OnlyAView",
            "CREATE VIEW events AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
            " SELECT x AS seq, x AS time_ms, 'v' AS vendor, 'n' AS name, 'p' AS param, 1 AS launch FROM c;",
            "view \"events\""},
        CraftedCase{"Trigger",
                    std::string(kEvents) + kRow +
                        "CREATE TRIGGER t AFTER INSERT ON events BEGIN SELECT randomblob(1000000000); END;",
                    "trigger \"t\""},
        CraftedCase{"TableOfItsOwn", std::string(kEvents) + "CREATE TABLE extra (x);", "table \"extra\""},
        CraftedCase{"AnotherShape",
                    "CREATE TABLE events (a TEXT, b TEXT); INSERT INTO events VALUES ('x', 'y');",
                    "column \"a\""},
        CraftedCase{"IndexOnAnExpression",
                    std::string(kEvents) + kRow + "CREATE INDEX i ON events (length(param));", "index \"i\""},
        CraftedCase{"VirtualTable", "CREATE VIRTUAL TABLE events USING fts4(vendor, param);", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreSchemaCheck, OurShapesAreReadAndAnOversizedRowStopsTheRead) {
  testsupport::TestPlatform platform;
  testsupport::TempDir dir;
  std::string error;
  std::vector<app::AnalyticsEvent> events;
  // A file from before launches were recorded reads as it is.
  const fs::path old = dir.path() / "old.sqlite";
  Exec(
      old,
      "CREATE TABLE events (seq INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL, vendor TEXT NOT "
      "NULL, name TEXT, param TEXT NOT NULL); INSERT INTO events (time_ms, vendor, name, param) VALUES (1, "
      "'u', "
      "'a', 'p');");
  ASSERT_TRUE(AnalyticsStore::ReadAll(old, &events, &error)) << error;
  EXPECT_EQ(events.size(), 1u);
  // One this program wrote.
  const fs::path ours = dir.path() / "ours.sqlite";
  {
    AnalyticsStore s(ours);
    s.append("umeng", "x", "reporter,unity");
  }
  ASSERT_TRUE(AnalyticsStore::ReadAll(ours, &events, &error)) << error;
  EXPECT_EQ(events.size(), 1u);
  // Our shape, but a row far larger than any event: the read stops instead of taking it.
  const fs::path big = dir.path() / "big.sqlite";
  Exec(big, std::string(kEvents) +
                "INSERT INTO events (time_ms, vendor, name, param, launch) VALUES (1, 'u', 'a', "
                "printf('%.*c', 5000000, 'x'), 1);");
  EXPECT_FALSE(AnalyticsStore::ReadAll(big, &events, &error));
  EXPECT_NE(error.find(big.string()), std::string::npos) << error;
}

}  // namespace

namespace {

// The local store's bound: events older than the age before the newest go; past the count the oldest go,
// those the collector already took (not in the upload queue) before those still waiting.
TEST(StoreRetention, OldEventsGoAndPastTheCountSentOnesGoFirst) {
  testsupport::TestPlatform platform;
  testsupport::TempDir dir;
  const fs::path file = AnalyticsStore::FileIn(dir.path());
  { AnalyticsStore create(file); }
  const int64_t now = 1'900'000'000'000;
  std::string sql;
  // seq 1: a year old; 2..11 recent; 2, 3 and 4 still wait for the collector.
  sql += "INSERT INTO events (time_ms, vendor, name, param, launch) VALUES (" +
         std::to_string(now - 365LL * 86'400'000) + ", 'u', 'old', 'p', 1);";
  for (int i = 0; i < 10; ++i)
    sql += "INSERT INTO events (time_ms, vendor, name, param, launch) VALUES (" +
           std::to_string(now - 1000 + i) + ", 'u', 'e" + std::to_string(i) + "', 'p', 1);";
  sql += "INSERT INTO upload_queue (seq, bytes) VALUES (1, 10), (2, 10), (3, 10), (4, 10);";
  Exec(file, sql);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string error;
  EXPECT_EQ(app::StoreRetention::Prune(db, &error, 6, 180), 5) << error;
  sqlite3_close(db);
  std::vector<app::AnalyticsEvent> events;
  ASSERT_TRUE(AnalyticsStore::ReadAll(file, &events, &error)) << error;
  std::vector<int64_t> seqs;
  for (const auto& e : events)
    seqs.push_back(e.sequence);
  // The old one by age; then 5, 6, 7, 8 (sent) by count; 2, 3, 4 wait and stay.
  EXPECT_EQ(seqs, (std::vector<int64_t>{2, 3, 4, 9, 10, 11}));
}

}  // namespace
