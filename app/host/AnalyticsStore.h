// The analytics store of the desktop host: every reported event in one SQLite file in the data
// folder (analytics.sqlite), in report order. Reports are handed to a worker thread through a
// bounded queue, so append() on the main thread only takes a lock and moves the texts; the
// worker commits them in batches with prepared statements. Closing (or flush()) commits
// everything queued; a killed process loses at most what was still queued. Each process that
// reports something is one launch of the file: its events carry that launch's number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One stored event.
struct AnalyticsEvent {
  int64_t sequence = 0;  // 1, 2, ... in report order
  int64_t timeMs = 0;    // wall-clock time of the report, milliseconds since 1970 (UTC)
  std::string vendor;
  std::optional<std::string> name;
  std::string param;
  int64_t launch = 0;  // launch that reported it: 1, 2, ... per store file; 0 for events stored before
                       // launches were recorded
};

class AnalyticsStore {
 public:
  static constexpr size_t kDefaultCapacity = 65536;

  // The store's file in a data folder.
  static std::filesystem::path FileIn(const std::filesystem::path& dataDir) {
    return dataDir / "analytics.sqlite";
  }

  // Starts the worker, which opens (or creates) the store. Only a file SQLite finds damaged (checked
  // at open) is moved aside, with an error line, and a fresh one started. When the file cannot be
  // written (full disk, read-only, locked) it is left as it is, ok() is false, and the events are
  // kept in memory and written, in order, once it can be (tried with each batch and at close).
  explicit AnalyticsStore(std::filesystem::path file, size_t capacity = kDefaultCapacity);
  // Commits everything queued, then stops the worker.
  ~AnalyticsStore();
  AnalyticsStore(const AnalyticsStore&) = delete;
  AnalyticsStore& operator=(const AnalyticsStore&) = delete;

  // Whether the store has its file open for writing (waits for the worker's first open).
  bool ok() const;
  const std::filesystem::path& file() const;

  // Queues one event, stamped with the current time. When the queue is full this waits for the
  // worker to make room (up to a second), and only then drops the event with a warning.
  void append(std::string_view vendor, const std::optional<std::string>& name, std::string param);
  // Waits until every event queued before the call is committed.
  void flush();

  // Events committed so far, and events dropped (queue stuck full, more kept events than the
  // queue holds, or still not written at close).
  uint64_t written() const;
  uint64_t dropped() const;

  // Every event of the store file in order. False with `error` naming the file when it is
  // missing or cannot be read.
  static bool ReadAll(const std::filesystem::path& file, std::vector<AnalyticsEvent>* out,
                      std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
