// Engine log and its standard sinks.
#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "engine/TextEscape.h"

namespace engine {

// Passes each log line to the registered sinks and implements the stderr, file and in-memory ones.
// Log::write calls the sinks in the order they were added and holds its mutex throughout;
// StderrSink and FileSink take no lock of their own and rely on that. FileSink escapes and stamps
// a line, rotates if it would not fit, appends it and then flushes if due. A failed flush raises a
// process-wide flag that WriteFailed reads.
const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

Log& Log::get() {
  static Log log;
  return log;
}

void Log::write(LogLevel level, std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The mutex is not recursive and stays held during these calls, so a sink must not log or change
  // the sink list from its own write.
  for (auto& s : sinks_)
    s->write(level, line);
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sinks_.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Drops every entry equal to this pointer, so a sink added twice is gone after one call.
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void Log::clearSinks() {
  std::lock_guard<std::mutex> lock(mutex_);
  sinks_.clear();
}

void StderrSink::write(LogLevel level, std::string_view line) {
  if (level < min_)
    return;
  std::cerr << '[' << LogLevelName(level) << "] " << EscapeControls(line) << '\n';
}

FileSink::FileSink(const std::string& path, uint64_t maxBytes, int keep)
    : path_(path), maxBytes_(maxBytes), keep_(std::max(keep, 0)), file_(std::fopen(path.c_str(), "a")) {
  std::error_code ec;
  if (file_) {
    // The file is opened for appending, so bytes already in it count toward the limit; if the size
    // cannot be read, counting starts at 0.
    auto size = std::filesystem::file_size(path_, ec);
    size_ = ec ? 0 : size;
  }
}

namespace {
// Atomic because WriteFailed reads it without holding the log's mutex.
std::atomic<bool> g_fileSinkFailed{false};
}  // namespace

bool FileSink::WriteFailed() {
  return g_fileSinkFailed.load();
}

void FileSink::noteFailure(int err) {
  if (failed_)
    return;
  failed_ = true;
  g_fileSinkFailed.store(true);
  // Said once, on stderr: the log itself is what cannot be written.
  std::cerr << "mirrorshot: cannot write the log file " << EscapeControls(path_) << ": " << std::strerror(err)
            << "; its lines are lost\n";
}

FileSink::~FileSink() {
  if (file_) {
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_))
      noteFailure(errno ? errno : EIO);
    std::fclose(file_);
  }
}

void FileSink::Rotate(const std::string& path, int keep) {
  std::error_code ec;
  if (keep <= 0) {
    std::filesystem::remove(path, ec);
    return;
  }
  std::filesystem::remove(path + "." + std::to_string(keep), ec);
  // Goes from the oldest down so no rename lands on a file still to be moved: with keep = 3, .3 is
  // removed, .2 becomes .3, then .1 becomes .2. Missing files only set ec, which is ignored.
  for (int i = keep - 1; i >= 1; --i)
    std::filesystem::rename(path + "." + std::to_string(i), path + "." + std::to_string(i + 1), ec);
  std::filesystem::rename(path, path + ".1", ec);
}

std::string FileSink::UtcTimestamp(std::chrono::system_clock::time_point when) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  // Division truncates toward zero, so times before 1970 need one second less: ms = -1 gives
  // second -1 and, below, 999 milliseconds.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(((ms % 1000) + 1000) % 1000));
  return text;
}

void FileSink::write(LogLevel level, std::string_view rawLine) {
  if (!file_)
    return;
  // One entry is one line, whatever it quotes.
  const std::string line = EscapeControls(rawLine);
  const std::string head = UtcTimestamp(std::chrono::system_clock::now()) + " [" + LogLevelName(level) + "] ";
  const uint64_t bytes = head.size() + line.size() + 1;
  // A line that exactly reaches the limit still fits. An empty file never rotates, so a single
  // line longer than maxBytes_ is written whole.
  if (size_ > 0 && size_ + bytes > maxBytes_) {
    std::fclose(file_);
    Rotate(path_, keep_);
    file_ = std::fopen(path_.c_str(), "a");
    size_ = 0;
    if (!file_)
      return;
  }
  std::fwrite(head.data(), 1, head.size(), file_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  size_ += bytes;
  int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  if (level != LogLevel::Info || now - lastFlushNs_ > 100'000'000) {
    // Cleared so an old errno is not blamed; ferror also catches a failure left by earlier writes,
    // reported as EIO when errno stays 0.
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_))
      noteFailure(errno ? errno : EIO);
    lastFlushNs_ = now;
  }
}

std::vector<std::string> MemorySink::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (auto& e : entries_)
    out.push_back(e.line);
  return out;
}

std::vector<MemorySink::Entry> MemorySink::startingWith(std::string_view prefix) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Entry> out;
  for (auto& e : entries_)
    if (std::string_view(e.line).substr(0, prefix.size()) == prefix)
      out.push_back(e);
  return out;
}

bool MemorySink::contains(std::string_view text) const {
  return count(text) > 0;
}

// Counts matching lines, not occurrences within a line; an empty text matches every line.
size_t MemorySink::count(std::string_view text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (auto& e : entries_)
    if (e.line.find(text) != std::string::npos)
      ++n;
  return n;
}

}  // namespace engine
