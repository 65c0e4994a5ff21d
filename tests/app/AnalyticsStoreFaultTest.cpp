// The analytics store under real faults: a file-size limit, a full filesystem, a read-only file or
// folder, a damaged page, a damaged file that cannot be moved, a file cut to nothing. Whatever the
// fault, the file is set aside only when SQLite finds it damaged, earlier events stay listed, and
// the events of the run reach the file in order once the fault is gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host/AnalyticsStore.h"
#include "engine/Log.h"
#include "tests/support/Faults.h"
#include "tests/support/Printers.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using app::AnalyticsEvent;
using app::AnalyticsStore;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names of the stored events, in order, and whether their sequence numbers run 1, 2, ... with
// no gap.
std::string Listing(const fs::path& file) {
  std::vector<AnalyticsEvent> events;
  std::string error;
  if (!AnalyticsStore::ReadAll(file, &events, &error))
    return "unreadable: " + error;
  std::string out;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].sequence != static_cast<int64_t>(i + 1))
      out += "<gap>";
    out += (i ? " " : "") + events[i].name.value_or("?");
  }
  return out;
}

std::vector<fs::path> AsideCopies(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("analytics.sqlite.damaged", 0) == 0)
      out.push_back(e.path());
  return out;
}

// What the analytics store does under each fault of the shared table.
struct Outcome {
  bool okAtOpen;             // whether the store had its file open for writing
  const char* finalListing;  // what the file lists afterwards
};

struct Fault : testsupport::FileFault, Outcome {};

std::vector<Fault> Faults() {
  return testsupport::WithOutcomes<Fault, Outcome>({
      {"file size limit while running", {true, "a b c d e f"}},
      {"file size limit from the start", {false, "a b c d e f"}},
      {"file size limit that stays", {true, "a b c"}},
      {"full filesystem", {false, "a b c d e f"}},
      {"read-only file", {false, "a b c"}},
      {"read-only folder", {false, "a b c"}},
  });
}

void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.name;
}

class AnalyticsFault : public ::testing::TestWithParam<Fault> {
 protected:
  testsupport::TempDir dir_;
};

TEST_P(AnalyticsFault, EarlierEventsStayAndTheRunsEventsAreKeptUntilTheFileTakesThem) {
  const Fault& fault = GetParam();
  std::optional<testsupport::SmallFilesystem> small;
  fs::path dir = dir_.path() / "data";
  if (fault.smallFilesystem) {
    small.emplace(256 * 1024);
    if (!small->mounted())
      GTEST_SKIP() << small->why() << "; the file-size limit cases stand in for a full disk";
    dir = small->path() / "data";
  }
  const fs::path file = AnalyticsStore::FileIn(dir);
  {
    AnalyticsStore store(file);
    for (const char* n : {"a", "b", "c"})
      store.append("umeng", std::string(n), "reporter,unity");
  }
  const std::string bytesBefore = ReadBytes(file);
  if (small)
    small->fill();
  fs::permissions(dir_.path(), fs::perms::all);
  std::shared_ptr<void> guard = fault.make(dir, file);

  testsupport::ChildReport child = testsupport::RunInChild([&] {
    auto sink = std::make_shared<engine::MemorySink>();
    engine::Log::get().addSink(sink);
    fault.beforeOpen();
    std::string out;
    {
      AnalyticsStore store(file);
      out = std::string("ok ") + (store.ok() ? "yes" : "no");  // waits for the open
      fault.afterOpen();
      for (const char* n : {"d", "e", "f"})
        store.append("umeng", std::string(n), "reporter,unity");
      store.flush();
      out += "; listed during the run: " + Listing(file);
      if (fault.heal)
        fault.heal();
      else if (small)
        fs::remove(small->path() / "filler");
    }
    for (const auto& e : sink->entries())
      out += "\n" + e.line;
    return out;
  });
  guard.reset();
  ASSERT_TRUE(child.exited) << "the child died by signal " << child.signal << ": " << child.text;
  const std::string firstLine = child.text.substr(0, child.text.find('\n'));
  EXPECT_EQ(firstLine.substr(0, firstLine.find(';')), std::string("ok ") + (fault.okAtOpen ? "yes" : "no"))
      << child.text;
  // Earlier events never vanish from the listing while the run cannot write.
  EXPECT_EQ(firstLine.substr(firstLine.find(';')), "; listed during the run: a b c") << child.text;
  EXPECT_EQ(child.text.find("moved aside"), std::string::npos) << child.text;
  EXPECT_TRUE(AsideCopies(dir).empty());
  EXPECT_EQ(Listing(file), fault.finalListing) << child.text;
  if (std::string(fault.finalListing) == "a b c") {
    EXPECT_NE(child.text.find("3 events of this run could not be written and are lost"), std::string::npos)
        << child.text;
  }
  (void)bytesBefore;
}

INSTANTIATE_TEST_SUITE_P(Faults, AnalyticsFault, ::testing::ValuesIn(Faults()), testsupport::PrintedName());

// Writes `n` events named e0, e1, ... and closes the store.
void Fill(const fs::path& file, int n) {
  AnalyticsStore store(file);
  for (int i = 0; i < n; ++i)
    store.append("umeng", "e" + std::to_string(i), std::string(300, 'p'));
}

// Damage found at open: one page of the events table, or a file that is not a database. The file
// is moved aside whole (the log names where) and a fresh one takes the run's events.
TEST(AnalyticsDamage, ADamagedPageIsFoundAtOpenAndTheFileMovedAside) {
  testsupport::TempDir dir;
  testsupport::TestPlatform platform;
  const fs::path file = AnalyticsStore::FileIn(dir.path());
  Fill(file, 400);
  {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  std::string bytes = ReadBytes(file);
  ASSERT_GT(bytes.size(), 4096u * 12);
  for (size_t i = 4096 * 10 + 8; i < 4096 * 10 + 40; ++i)
    bytes[i] = '\x7f';
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  {
    AnalyticsStore store(file);
    EXPECT_TRUE(store.ok());
    store.append("umeng", std::string("fresh"), "reporter,unity");
  }
  auto aside = AsideCopies(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), bytes);
  EXPECT_TRUE(platform.log().contains("is damaged (integrity check"));
  EXPECT_TRUE(platform.log().contains("moved aside to " + aside[0].string()));
  EXPECT_EQ(Listing(file), "fresh");
}

TEST(AnalyticsDamage, ADamagedFileThatCannotBeMovedIsSaidSoAndLeftInPlace) {
  testsupport::TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  const fs::path file = AnalyticsStore::FileIn(data);
  std::ofstream(file, std::ios::binary) << std::string(8192, 'x');
  fs::permissions(dir.path(), fs::perms::all);
  testsupport::ReadOnly readOnly(data);
  testsupport::ChildReport child = testsupport::RunInChild([&] {
    auto sink = std::make_shared<engine::MemorySink>();
    engine::Log::get().addSink(sink);
    testsupport::GiveUpRoot();
    std::string out;
    {
      AnalyticsStore store(file);
      out = std::string("ok ") + (store.ok() ? "yes" : "no");
      store.append("umeng", std::string("kept"), "reporter,unity");
    }
    for (const auto& e : sink->entries())
      out += "\n" + e.line;
    return out;
  });
  ASSERT_TRUE(child.exited) << child.text;
  EXPECT_EQ(child.text.substr(0, child.text.find('\n')), "ok no");
  EXPECT_NE(child.text.find("could not be moved aside"), std::string::npos) << child.text;
  EXPECT_EQ(child.text.find("moved aside to"), std::string::npos) << child.text;
  EXPECT_NE(child.text.find("1 events of this run could not be written and are lost"), std::string::npos)
      << child.text;
  EXPECT_EQ(ReadBytes(file), std::string(8192, 'x'));
}

TEST(AnalyticsDamage, AFileCutToNothingIsAnEmptyStoreNotADamagedOne) {
  testsupport::TempDir dir;
  testsupport::TestPlatform platform;
  const fs::path file = AnalyticsStore::FileIn(dir.path());
  Fill(file, 3);
  fs::remove(fs::path(file).concat("-wal"));
  fs::resize_file(file, 0);
  EXPECT_EQ(Listing(file),
            "");  // a database without its table yet (a writer killed at its start) lists nothing
  Fill(file, 2);
  EXPECT_TRUE(AsideCopies(dir.path()).empty());
  EXPECT_EQ(Listing(file), "e0 e1");
  EXPECT_FALSE(platform.log().contains("damaged"));
}

}  // namespace
