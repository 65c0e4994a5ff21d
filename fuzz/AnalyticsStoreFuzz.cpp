// Fuzz target: an analytics store file from a player (crafted SQLite files: other schemas,
// generated columns, views, triggers, damaged pages) read as `events` and `events report` read
// it, and its upload counts as `analytics status` reads them. Reading must end, bounded, with
// the events or an error naming the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/host/AnalyticsStore.h"
#include "fuzz/FuzzPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& platform = fuzzsupport::FuzzPlatform::get();
  const auto file = platform.dataDir() / "analytics.sqlite";
  std::error_code ec;
  for (const char* extra : {"-wal", "-shm", "-journal"})
    std::filesystem::remove(file.string() + extra, ec);
  fuzzsupport::FuzzPlatform::writeFile(file, fuzzsupport::AsText(data, size));
  std::string error;
  size_t bytes = 0;
  app::AnalyticsStore::ForEach(
      file, [&](const app::AnalyticsEvent& e) { bytes += e.vendor.size() + e.param.size(); }, &error);
  app::UploadCounts counts;
  app::AnalyticsStore::ReadUploadCounts(file, &counts, &error);
  return 0;
}
