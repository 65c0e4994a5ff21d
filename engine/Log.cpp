// Engine log and its standard sinks.
#include "engine/Log.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace engine {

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
  for (auto& s : sinks_)
    s->write(level, line);
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sinks_.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void Log::clearSinks() {
  std::lock_guard<std::mutex> lock(mutex_);
  sinks_.clear();
}

void StderrSink::write(LogLevel level, std::string_view line) {
  if (level < min_ || (!hidden_.empty() && line.substr(0, hidden_.size()) == hidden_))
    return;
  std::cerr << '[' << LogLevelName(level) << "] " << line << '\n';
}

FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
  if (file_)
    std::fclose(file_);
}

void FileSink::write(LogLevel level, std::string_view line) {
  if (!file_)
    return;
  std::fprintf(file_, "[%s] ", LogLevelName(level));
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  if (level != LogLevel::Info || now - lastFlushNs_ > 100'000'000) {
    std::fflush(file_);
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

size_t MemorySink::count(std::string_view text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (auto& e : entries_)
    if (e.line.find(text) != std::string::npos)
      ++n;
  return n;
}

}  // namespace engine
