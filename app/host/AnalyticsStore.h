// The analytics store of the desktop host: every reported event in one SQLite file in the data
// folder (analytics.sqlite), in report order. Reports are handed to a worker thread through a
// bounded queue, so append() on the main thread only takes a lock and moves the texts; the
// worker commits them in batches with prepared statements. Closing (or flush()) commits
// everything queued; a killed process loses at most what was still queued. Each process that
// reports something is one launch of the file: its events carry that launch's number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// The upload side of a store file, as `analytics status` prints it.
struct UploadCounts {
  int64_t queued = 0;       // events waiting for the collector
  int64_t queuedBytes = 0;  // their size as counted against the bound
  int64_t sent = 0;         // events the collector took (2xx)
  int64_t setAside = 0;     // events of batches the collector refused (4xx other than 408 and 429)
  int64_t dropped = 0;      // events never queued (queue full) or taken off it (sharing turned off)
  std::string lastOutcome;  // e.g. "200", "503 (retrying)", "transport: Couldn't connect", or empty
  int64_t lastOutcomeMs = 0;
};

class AnalyticsStore {
 public:
  static constexpr size_t kDefaultCapacity = 65536;
  // Bounds of the upload queue: past either, the newest events are not queued (and counted).
  static constexpr int64_t kQueueMaxEvents = 100'000;
  static constexpr int64_t kQueueMaxBytes = 10 * 1024 * 1024;
  // Bytes an event counts against the bound besides its texts.
  static constexpr int64_t kQueueRowBytes = 64;

  // Beside the store: the highest sequence the collector took. A fresh file (one set aside as
  // damaged, say) numbers its events after it, so no new event reuses a key already sent.
  static std::filesystem::path SentSequenceFile(const std::filesystem::path& storeFile) {
    auto f = storeFile;
    f += ".sent-seq";
    return f;
  }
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
  // Waits until every event queued before the call is committed (and a requested clearing of
  // the upload queue is done).
  void flush();

  // Whether events committed from now on join the upload queue. Turning it on the first time
  // with `backfillLaunch` also queues the events this launch committed before.
  void setQueueing(bool on, bool backfillLaunch = false);
  bool queueing() const;
  // Drops every queued event (counted as dropped), before the next batch is committed.
  void clearQueue();
  // Events and bytes in the upload queue now.
  int64_t queuedEvents() const;
  int64_t queuedBytes() const;
  // Told by the uploader when it took events off the queue.
  void unqueued(int64_t events, int64_t bytes);
  // Tells `wake` after each commit that queued something (the uploader's signal); empty: none.
  void setQueueListener(std::function<void()> wake);

  // Events committed so far, and events dropped (queue stuck full, more kept events than the
  // queue holds, or still not written at close).
  uint64_t written() const;
  uint64_t dropped() const;

  // Every event of the store file in order. False with `error` naming the file when it is
  // missing or cannot be read.
  static bool ReadAll(const std::filesystem::path& file, std::vector<AnalyticsEvent>* out,
                      std::string* error);
  // Calls `each` with every event of the store file in order, one at a time (nothing is kept).
  // The one place that opens a store for reading: ReadAll and the commands go through it.
  static bool ForEach(const std::filesystem::path& file,
                      const std::function<void(const AnalyticsEvent&)>& each, std::string* error);
  // The highest launch number of the store file's events (0 when none).
  static bool LastLaunch(const std::filesystem::path& file, int64_t* out, std::string* error);
  // The upload counts of a store file; a missing file or one without an upload queue reads as
  // zeros. False with `error` when it cannot be read.
  static bool ReadUploadCounts(const std::filesystem::path& file, UploadCounts* out, std::string* error);
  // Removes the store file and its journal files; false with `error` when one stays.
  static bool Remove(const std::filesystem::path& file, std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
