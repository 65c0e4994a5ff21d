// The engine log: one stream of lines with a level, written to any number of sinks
// (stderr, a file, memory for tests). Safe to call from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(LogLevel level, std::string_view line) = 0;
};

class Log {
 public:
  // The process-wide log.
  static Log& get();

  void write(LogLevel level, std::string_view line);
  void info(std::string_view line) { write(LogLevel::Info, line); }
  void warning(std::string_view line) { write(LogLevel::Warning, line); }
  void error(std::string_view line) { write(LogLevel::Error, line); }

  void addSink(std::shared_ptr<LogSink> sink);
  void removeSink(const std::shared_ptr<LogSink>& sink);
  void clearSinks();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<LogSink>> sinks_;
};

// Lines at or above a level to standard error, as "[level] line", controls escaped
// (EscapeControls) so a quoted outside text cannot drive the terminal or forge a line.
class StderrSink : public LogSink {
 public:
  explicit StderrSink(LogLevel minLevel = LogLevel::Info) : min_(minLevel) {}
  void write(LogLevel level, std::string_view line) override;

 private:
  LogLevel min_;
};

// Every line appended to a file, as "2026-01-31T12:00:00.123Z [level] line" (UTC), controls
// escaped as on stderr. Warnings and errors are flushed at once; information lines at the latest
// 100 ms after the previous flush, and at close. When a line would take the file past `maxBytes`, the file is
// rotated: it becomes <path>.1, the older <path>.1 becomes <path>.2 and so on, keeping `keep` old files, so a
// long session stays bounded at about (keep + 1) * maxBytes.
class FileSink : public LogSink {
 public:
  static constexpr uint64_t kDefaultMaxBytes = 4 * 1024 * 1024;
  static constexpr int kDefaultKeep = 3;

  explicit FileSink(const std::string& path, uint64_t maxBytes = kDefaultMaxBytes, int keep = kDefaultKeep);
  ~FileSink() override;
  bool ok() const { return file_ != nullptr; }
  void write(LogLevel level, std::string_view line) override;

  // Moves <path> to <path>.1, <path>.1 to <path>.2, ..., dropping what would become <path>.<keep+1>.
  static void Rotate(const std::string& path, int keep);
  // "YYYY-MM-DDTHH:MM:SS.mmmZ" of a time since the epoch.
  static std::string UtcTimestamp(std::chrono::system_clock::time_point when);
  // True once any file sink of the process failed to write (a full disk, /dev/full): it said so
  // on stderr, and the program ends with a failure status.
  static bool WriteFailed();

 private:
  void noteFailure(int err);
  bool failed_ = false;
  std::string path_;
  uint64_t maxBytes_;
  int keep_;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  int64_t lastFlushNs_ = 0;
};

// Keeps every line in memory (tests).
class MemorySink : public LogSink {
 public:
  struct Entry {
    LogLevel level;
    std::string line;
  };
  void write(LogLevel level, std::string_view line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back({level, std::string(line)});
  }
  std::vector<Entry> entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  std::vector<std::string> lines() const;
  // The entries whose line starts with `prefix`, in order.
  std::vector<Entry> startingWith(std::string_view prefix) const;
  // True when some line contains `text`.
  bool contains(std::string_view text) const;
  size_t count(std::string_view text) const;
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace engine
