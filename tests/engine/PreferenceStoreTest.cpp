// Preference store: typed round trips through a reopen, one type per key, damaged files set aside,
// and committed values surviving a killed writer.
#include "engine/PreferenceStore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "tests/support/Faults.h"
#include "tests/support/Printers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"

namespace {

using engine::PreferenceStore;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Runs one statement on the file through a separate connection and returns the first column of
// the first row ("" when there is none).
std::string Query(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
        sqlite3_column_text(s, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// The files in `dir` whose names start with `prefix`.
std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& dir,
                                                     const std::string& prefix) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0)
      out.push_back(e.path());
  return out;
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::get().addSink(log_); }
  void TearDown() override { engine::Log::get().removeSink(log_); }
  std::filesystem::path file() const { return dir_.path() / "prefs.sqlite"; }
  size_t errorCount() const {
    size_t n = 0;
    for (const auto& e : log_->entries())
      n += e.level == engine::LogLevel::Error;
    return n;
  }

  TempDir dir_;
  std::shared_ptr<engine::MemorySink> log_ = std::make_shared<engine::MemorySink>();
};

// Texts that break naive quoting or splitting, used both as keys and as values.
const std::vector<std::string> kAwkwardTexts = {
    "",
    "plain",
    "it's \"quoted\"",
    "'; DROP TABLE prefs; --",
    "a|b|c",
    "line one\nline two\r\n",
    "关卡进度 中文",
    std::string("nul\0inside", 10),
    std::string(100000, 'z'),
};

TEST_F(PreferenceStoreTest, TextsAndIntegersRoundTripThroughAReopen) {
  const std::vector<int32_t> ints = {0, 1, -1, 42, INT32_MIN, INT32_MAX};
  {
    PreferenceStore store(file());
    for (size_t i = 0; i < kAwkwardTexts.size(); ++i) {
      store.setString("text:" + kAwkwardTexts[i], kAwkwardTexts[i]);
      store.setInt("int:" + kAwkwardTexts[i], ints[i % ints.size()]);
    }
    for (size_t i = 0; i < ints.size(); ++i)
      store.setInt("n" + std::to_string(i), ints[i]);
  }
  PreferenceStore store(file());
  for (size_t i = 0; i < kAwkwardTexts.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(store.getString("text:" + kAwkwardTexts[i]), kAwkwardTexts[i]);
    EXPECT_EQ(store.getInt("int:" + kAwkwardTexts[i]), ints[i % ints.size()]);
  }
  for (size_t i = 0; i < ints.size(); ++i)
    EXPECT_EQ(store.getInt("n" + std::to_string(i)), ints[i]) << ints[i];
  EXPECT_EQ(errorCount(), 0u);
  // The store stays a single table in WAL mode.
  EXPECT_EQ(Query(file(), "PRAGMA journal_mode"), "wal");
}

TEST_F(PreferenceStoreTest, AbsentKeysAnswerNoneAndEmptyTextIsNotNone) {
  PreferenceStore store(file());
  EXPECT_EQ(store.getString("missing"), std::nullopt);
  EXPECT_EQ(store.getInt("missing"), std::nullopt);
  EXPECT_FALSE(store.has("missing"));
  store.setString("empty", "");
  EXPECT_TRUE(store.has("empty"));
  EXPECT_EQ(store.getString("empty"), std::optional<std::string>(""));
}

TEST_F(PreferenceStoreTest, AKeyHoldsOneTypeAtATime) {
  {
    PreferenceStore store(file());
    store.setString("a", "text");
    store.setInt("a", 7);  // an integer replaces the text
    EXPECT_EQ(store.getInt("a"), 7);
    EXPECT_EQ(store.getString("a"), std::nullopt);

    store.setInt("b", 3);
    store.setString("b", "3");  // and a text replaces the integer
    EXPECT_EQ(store.getString("b"), std::optional<std::string>("3"));
    EXPECT_EQ(store.getInt("b"), std::nullopt);
  }
  PreferenceStore store(file());
  EXPECT_EQ(store.getInt("a"), 7);
  EXPECT_EQ(store.getString("a"), std::nullopt);
  EXPECT_EQ(store.getString("b"), std::optional<std::string>("3"));
  EXPECT_EQ(store.getInt("b"), std::nullopt);
  EXPECT_EQ(Query(file(), "SELECT count(*) FROM prefs"), "2");
}

TEST_F(PreferenceStoreTest, RemoveDeletesOnlyThatKeyAndForgetsItAfterAReopen) {
  {
    PreferenceStore store(file());
    store.setString("gone", "x");
    store.setInt("kept", 1);
    store.remove("gone");
    store.remove("never-there");
    EXPECT_FALSE(store.has("gone"));
  }
  PreferenceStore store(file());
  EXPECT_EQ(store.getString("gone"), std::nullopt);
  EXPECT_EQ(store.getInt("kept"), 1);
  EXPECT_EQ(errorCount(), 0u);
}

TEST_F(PreferenceStoreTest, MissingFoldersAreCreated) {
  const auto nested = dir_.path() / "a" / "b" / "prefs.sqlite";
  {
    PreferenceStore store(nested);
    store.setInt("Level", 3);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(nested));
  EXPECT_EQ(PreferenceStore(nested).getInt("Level"), 3);
}

TEST_F(PreferenceStoreTest, TwoConnectionsOnOneFileSeeEachOthersWrites) {
  PreferenceStore first(file());
  PreferenceStore second(file());
  first.setString("k", "from first");
  EXPECT_EQ(second.getString("k"), std::optional<std::string>("from first"));
  second.setInt("k", 9);
  EXPECT_EQ(first.getInt("k"), 9);
  EXPECT_EQ(errorCount(), 0u);
}

// Ways a file at the store's place can be unusable as a preference database.
struct Damage {
  const char* name;
  void (*make)(const std::filesystem::path& file);
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

const Damage kDamages[] = {
    {"text garbage", [](const std::filesystem::path& f) { WriteBytes(f, std::string(8192, 'x')); }},
    {"a header and nothing else",
     [](const std::filesystem::path& f) {
       WriteBytes(f, std::string("SQLite format 3\0", 16) + std::string(84, '\xff'));
     }},
    {"pages overwritten",
     [](const std::filesystem::path& f) {
       {
         PreferenceStore store(f);
         for (int i = 0; i < 500; ++i)
           store.setString("key" + std::to_string(i), std::string(200, 'v'));
       }
       Query(f, "PRAGMA wal_checkpoint(TRUNCATE)");
       std::string bytes = ReadBytes(f);
       for (size_t i = 4096; i < bytes.size(); ++i)
         bytes[i] = static_cast<char>(i * 131);
       WriteBytes(f, bytes);
     }},
    {"one page of the table damaged",  // readable at a glance; only the integrity check finds it
     [](const std::filesystem::path& f) {
       {
         PreferenceStore store(f);
         for (int i = 0; i < 500; ++i)
           store.setString("key" + std::to_string(i), std::string(200, 'v'));
       }
       Query(f, "PRAGMA wal_checkpoint(TRUNCATE)");
       std::string bytes = ReadBytes(f);
       const size_t page = 4096 * 5;  // a leaf page in the middle of the table
       for (size_t i = page + 8; i < page + 64; ++i)
         bytes[i] = '\x7f';
       WriteBytes(f, bytes);
     }},
    {"a database of something else",
     [](const std::filesystem::path& f) { Query(f, "CREATE TABLE prefs (name TEXT, score REAL)"); }},
};

class DamagedStoreTest : public PreferenceStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStoreTest, IsSetAsideWithAnErrorLineAndAFreshStoreWorks) {
  GetParam().make(file());
  const std::string damagedBytes = ReadBytes(file());
  WriteBytes(std::filesystem::path(file()).concat("-wal"), "not a wal");
  log_->clear();

  std::filesystem::path aside;
  {
    PreferenceStore store(file());
    aside = store.setAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.parent_path(), file().parent_path());
    EXPECT_EQ(aside.filename().string().rfind("prefs.sqlite.damaged-", 0), 0u) << aside;
    EXPECT_EQ(ReadBytes(aside), damagedBytes);  // kept whole to be looked at later
    EXPECT_EQ(ReadBytes(std::filesystem::path(aside).concat("-wal")), "not a wal");  // its journal with it

    ASSERT_EQ(errorCount(), 1u);
    const std::string line = log_->entries()[0].line;
    EXPECT_NE(line.find(file().string()), std::string::npos) << line;
    EXPECT_NE(line.find(aside.string()), std::string::npos) << line;

    EXPECT_EQ(store.getString("key1"), std::nullopt);
    store.setInt("Level", 4);
  }
  PreferenceStore reopened(file());
  EXPECT_TRUE(reopened.setAside().empty());
  EXPECT_EQ(reopened.getInt("Level"), 4);
  EXPECT_EQ(errorCount(), 1u);
  EXPECT_EQ(Query(file(), "PRAGMA quick_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedStoreTest, ::testing::ValuesIn(kDamages),
                         testsupport::PrintedName());

TEST_F(PreferenceStoreTest, ASecondDamageDoesNotOverwriteTheFirstCopy) {
  WriteBytes(file(), std::string(4096, 'a'));
  std::filesystem::path first = PreferenceStore(file()).setAside();
  WriteBytes(file(), std::string(4096, 'b'));
  std::filesystem::path second = PreferenceStore(file()).setAside();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadBytes(first), std::string(4096, 'a'));
  EXPECT_EQ(ReadBytes(second), std::string(4096, 'b'));
}

TEST_F(PreferenceStoreTest, AnUnopenablePlaceIsLeftAloneAndTheRunKeepsPreferencesInMemory) {
  // A folder where the file should be: nothing to set aside, nothing of it may be touched.
  std::filesystem::create_directories(file() / "inside");
  PreferenceStore store(file());
  EXPECT_TRUE(store.setAside().empty());
  EXPECT_TRUE(std::filesystem::is_directory(file() / "inside"));
  EXPECT_TRUE(FilesStartingWith(dir_.path(), "prefs.sqlite.damaged").empty());
  ASSERT_EQ(errorCount(), 1u);
  EXPECT_NE(log_->entries()[0].line.find(file().string()), std::string::npos);
  store.setString("k", "v");
  EXPECT_EQ(store.getString("k"), std::optional<std::string>("v"));
}

// A child process stores pairs in a loop and reports each one on a pipe after its write returned;
// it is killed mid-stream. Everything it reported must be there, and the file must open cleanly.
TEST_F(PreferenceStoreTest, EveryReportedWriteSurvivesAKilledWriter) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    PreferenceStore store(file());
    for (int32_t i = 0;; ++i) {
      store.setString("key" + std::to_string(i), "value " + std::to_string(i) + " 值");
      store.setInt("last", i);
      if (write(pipeFds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i))
        _exit(3);
    }
  }
  close(pipeFds[1]);

  constexpr int32_t kBeforeKill = 300;
  int32_t lastReported = -1;
  bool timedOut = false;
  auto readOne = [&](int timeoutMs) {
    pollfd p{pipeFds[0], POLLIN, 0};
    int32_t v = 0;
    if (poll(&p, 1, timeoutMs) != 1 || read(pipeFds[0], &v, sizeof v) != static_cast<ssize_t>(sizeof v))
      return false;
    EXPECT_EQ(v, lastReported + 1);
    lastReported = v;
    return true;
  };
  while (lastReported < kBeforeKill)
    if (!readOne(30000)) {
      timedOut = true;
      break;
    }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Whatever it reported before it died is still in the pipe.
  while (!timedOut && readOne(0)) {
  }
  close(pipeFds[0]);
  ASSERT_FALSE(timedOut) << "the writing child stopped reporting";
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(lastReported, kBeforeKill);

  EXPECT_EQ(Query(file(), "PRAGMA integrity_check"), "ok");
  log_->clear();
  PreferenceStore store(file());
  EXPECT_TRUE(store.setAside().empty());
  EXPECT_EQ(errorCount(), 0u);
  ASSERT_TRUE(store.getInt("last").has_value());
  EXPECT_GE(*store.getInt("last"), lastReported);
  for (int32_t i = 0; i <= lastReported; ++i)
    ASSERT_EQ(store.getString("key" + std::to_string(i)), "value " + std::to_string(i) + " 值") << i;
  store.setInt("after", 1);
  EXPECT_EQ(store.getInt("after"), 1);
}

// ---------------------------------------------------------------- faults of the disk and the file
//
// Each case stores Level 5, then opens the store again under a fault in a child process (a file-size
// limit, another user, a full filesystem), reads, and wins a board (Level 6). The session must read
// what the file holds and see its own progress; the file is never set aside for these faults; the
// change reaches the file once the fault is gone, and stays out of it (the file untouched) while
// the file cannot be written.

namespace fs = std::filesystem;

const char* ModeName(PreferenceStore::Mode m) {
  switch (m) {
    case PreferenceStore::Mode::ReadWrite:
      return "read-write";
    case PreferenceStore::Mode::ReadOnly:
      return "read-only";
    case PreferenceStore::Mode::Memory:
      return "memory";
  }
  return "?";
}

std::string LevelText(const std::optional<int32_t>& v) {
  return v ? std::to_string(*v) : "none";
}

// What the preference store does under each fault of the shared table.
struct Outcome {
  const char* mode;         // the store's mode once open
  const char* levelAtOpen;  // Level read at open ("none" when absent)
  int levelInFileAfter;     // what the file holds after the child closed the store
  size_t waitingAfterHeal;  // changes still in memory after one more write once healed
};

struct Fault : testsupport::FileFault, Outcome {};

std::vector<Fault> Faults() {
  return testsupport::WithOutcomes<Fault, Outcome>({
      // Retried with the next write once the limit is gone.
      {"file size limit while running", {"read-write", "5", 6, 0}},
      // A store that opened read-only tries the file again only every few seconds, and at close.
      {"file size limit from the start", {"read-only", "5", 6, 2}},
      {"file size limit that stays", {"read-write", "5", 5, 2}},
      // The filled disk has no room for the -wal: the store reads the file and keeps the win.
      {"full filesystem", {"read-only", "5", 6, 2}},
      {"read-only file", {"read-only", "5", 5, 2}},
      {"read-only folder", {"read-only", "5", 5, 2}},
  });
}

void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.name;
}

class StoreFaultTest : public PreferenceStoreTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(StoreFaultTest, TheSessionKeepsItsProgressAndTheFileIsNeverSetAside) {
  const Fault& fault = GetParam();
  std::optional<testsupport::SmallFilesystem> small;
  fs::path dir = dir_.path() / "data";
  if (fault.smallFilesystem) {
    small.emplace(256 * 1024);
    if (!small->mounted())
      GTEST_SKIP() << small->why() << "; the file-size limit cases stand in for a full disk";
    dir = small->path() / "data";
  }
  const fs::path store = dir / "prefs.sqlite";
  {
    PreferenceStore first(store);
    first.setInt("Level", 5);
    first.setString("gbconfig", std::string(2000, 'g'));
  }
  const std::string bytesBefore = ReadBytes(store);
  if (small)
    small->fill();
  fs::permissions(dir_.path(), fs::perms::all);  // another user may reach the data folder
  std::shared_ptr<void> guard = fault.make(dir, store);

  testsupport::ChildReport child = testsupport::RunInChild([&] {
    auto sink = std::make_shared<engine::MemorySink>();
    engine::Log::get().addSink(sink);
    fault.beforeOpen();
    std::string out;
    {
      PreferenceStore prefs(store);
      fault.afterOpen();
      out += std::string("mode ") + ModeName(prefs.mode()) + "; level " + LevelText(prefs.getInt("Level"));
      prefs.setInt("Level", *prefs.getInt("Level") + 1);  // a win
      out += "; after the win " + LevelText(prefs.getInt("Level"));
      out += "; gbconfig " + std::to_string(prefs.getString("gbconfig").value_or("").size());
      if (fault.heal)
        fault.heal();
      else if (small)
        fs::remove(small->path() / "filler");
      prefs.setInt("Coins", 1);
      out += "; waiting " + std::to_string(prefs.unsavedCount());
    }
    for (const auto& e : sink->entries())
      if (e.level == engine::LogLevel::Error)
        out += "\nerror: " + e.line;
    return out;
  });
  guard.reset();
  ASSERT_TRUE(child.exited) << "the child died by signal " << child.signal << ": " << child.text;
  const std::string firstLine = child.text.substr(0, child.text.find('\n'));
  EXPECT_EQ(firstLine, std::string("mode ") + fault.mode + "; level " + fault.levelAtOpen +
                           "; after the win 6; gbconfig 2000; waiting " +
                           std::to_string(fault.waitingAfterHeal));
  EXPECT_EQ(child.text.find("moved to"), std::string::npos) << child.text;
  EXPECT_TRUE(FilesStartingWith(dir, "prefs.sqlite.damaged").empty());
  if (fault.levelInFileAfter == 5) {
    EXPECT_EQ(ReadBytes(store), bytesBefore) << "a file that could not be written stays as it was";
  }
  log_->clear();
  PreferenceStore after(store);
  EXPECT_EQ(after.mode(), PreferenceStore::Mode::ReadWrite);
  EXPECT_EQ(after.getInt("Level"), fault.levelInFileAfter) << child.text;
  EXPECT_EQ(after.getString("gbconfig"), std::string(2000, 'g'));
  EXPECT_EQ(errorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest, ::testing::ValuesIn(Faults()), testsupport::PrintedName());

// A damaged file that cannot be moved (its folder is read-only) stays where it is, the log says
// so instead of claiming a move, and the run goes on in memory.
TEST_F(PreferenceStoreTest, ADamagedFileThatCannotBeMovedIsSaidSoAndLeftInPlace) {
  const fs::path dir = dir_.path() / "data";
  fs::create_directories(dir);
  const fs::path store = dir / "prefs.sqlite";
  WriteBytes(store, std::string(8192, 'x'));
  fs::permissions(dir_.path(), fs::perms::all);
  testsupport::ReadOnly readOnly(dir);
  testsupport::ChildReport child = testsupport::RunInChild([&] {
    auto sink = std::make_shared<engine::MemorySink>();
    engine::Log::get().addSink(sink);
    testsupport::GiveUpRoot();
    std::string out;
    {
      PreferenceStore prefs(store);
      prefs.setInt("Level", 1);
      out = std::string(ModeName(prefs.mode())) + " " + LevelText(prefs.getInt("Level")) + " aside '" +
            prefs.setAside().string() + "'";
    }
    for (const auto& e : sink->entries())
      out += "\n" + e.line;
    return out;
  });
  ASSERT_TRUE(child.exited) << child.text;
  EXPECT_EQ(child.text.substr(0, child.text.find('\n')), "memory 1 aside ''");
  EXPECT_NE(child.text.find("could not be moved aside"), std::string::npos) << child.text;
  EXPECT_EQ(child.text.find("moved to"), std::string::npos) << child.text;
  EXPECT_EQ(ReadBytes(store), std::string(8192, 'x'));
}

// A file cut to nothing is an empty database to SQLite: nothing to keep, nothing set aside, and
// the store works on it.
TEST_F(PreferenceStoreTest, AFileTruncatedToZeroStartsEmptyInPlace) {
  {
    PreferenceStore store(file());
    store.setInt("Level", 5);
  }
  fs::resize_file(file(), 0);
  {
    PreferenceStore store(file());
    EXPECT_EQ(store.mode(), PreferenceStore::Mode::ReadWrite);
    EXPECT_TRUE(store.setAside().empty());
    EXPECT_EQ(store.getInt("Level"), std::nullopt);
    store.setInt("Level", 1);
  }
  EXPECT_EQ(PreferenceStore(file()).getInt("Level"), 1);
  EXPECT_EQ(errorCount(), 0u);
}

}  // namespace

namespace {

// Two processes adding to one count at once, 300 times each: every addition lands (a read, then
// a write of the read value plus one, would lose some whenever the two interleave).
TEST(PreferenceStoreCount, TwoProcessesIncrementingAtOnceLoseNoCount) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "prefs.sqlite";
  { engine::PreferenceStore create(file); }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[1]);
      char go;
      if (read(ready[0], &go, 1) != 1)  // both start together
        _exit(2);
      engine::PreferenceStore store(file);
      for (int i = 0; i < 300; ++i)
        store.incrementInt("appruncount");
      _exit(store.unsavedCount() == 0 ? 0 : 3);
    }
    children.push_back(pid);
  }
  close(ready[0]);
  ASSERT_EQ(write(ready[1], "gg", 2), 2);
  close(ready[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  engine::PreferenceStore store(file);
  EXPECT_EQ(store.getInt("appruncount"), std::optional<int32_t>(600));
}

TEST(PreferenceStoreCount, IncrementStartsAtOneAndStopsAtTheLargestValue) {
  testsupport::TempDir dir;
  engine::PreferenceStore store(dir.path() / "prefs.sqlite");
  EXPECT_EQ(store.incrementInt("n"), 1);
  EXPECT_EQ(store.incrementInt("n"), 2);
  store.setString("t", "7");
  EXPECT_EQ(store.incrementInt("t"), 1) << "a text is not a count";
  store.setInt("neg", -4);
  EXPECT_EQ(store.incrementInt("neg"), 1);
  store.setInt("max", INT32_MAX);
  EXPECT_EQ(store.incrementInt("max"), INT32_MAX);
  EXPECT_EQ(store.getInt("n"), std::optional<int32_t>(2));
}

}  // namespace
