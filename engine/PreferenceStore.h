// Persistent preferences: texts and 32-bit integers under text keys, kept in one SQLite file
// (WAL, full sync, every write committed at once). Only a file that SQLite finds damaged is moved
// aside (with an error line) for a fresh store; a file that can be read but not written is still
// read. A write that fails (full disk, read-only file or folder) is kept in memory, answered by
// the reads of this run, and written again before each later write and at close.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace engine {

class PreferenceStore {
 public:
  // How the file is in use.
  enum class Mode {
    ReadWrite,  // reads and writes go to the file
    ReadOnly,   // the file is read; changes stay in memory (and are retried)
    Memory,     // the file cannot be used at all; this run's preferences live in memory
  };

  // Opens (or creates) the store at `file`; its folder is created when missing.
  explicit PreferenceStore(std::filesystem::path file);
  // Writes what is still kept in memory, if it can.
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // The stored text, or none when the key is absent or holds an integer.
  std::optional<std::string> getString(std::string_view key) const;
  // The stored integer, or none when the key is absent or holds a text.
  std::optional<int32_t> getInt(std::string_view key) const;
  bool has(std::string_view key) const;
  void setString(std::string_view key, std::string_view value);
  void setInt(std::string_view key, int32_t value);
  void remove(std::string_view key);
  // Adds one to the integer under `key` in one statement of the file (two processes counting at
  // once never lose a count) and answers the new value; a key that is absent, not an integer or
  // not positive becomes 1, the largest 32-bit value stays. Counted in memory when not writable.
  int32_t incrementInt(std::string_view key);

  const std::filesystem::path& path() const { return path_; }
  // Where a damaged file was moved at open, or empty.
  const std::filesystem::path& setAside() const { return setAside_; }
  Mode mode() const { return mode_; }
  // Changes not yet in the file (kept in memory until a retry writes them).
  size_t unsavedCount() const { return unsaved_.size(); }

 private:
  struct Statements;
  struct Removed {};
  using Value = std::variant<Removed, std::string, int32_t>;

  void open();
  void close();
  // Opens read-write again after a read-only or memory start (the file or folder may have become
  // writable); tried at most every few seconds unless `now`.
  bool reopenWritable(bool now);
  // Writes one change to the file; false (with `why`) when it failed.
  bool write(std::string_view key, const Value& value, std::string* why, bool reopenNow);
  // A change: written at once when nothing is waiting, else kept with the waiting ones.
  void put(std::string_view key, Value value);
  // Writes the waiting changes, oldest key first; false when some are still waiting.
  bool retryUnsaved(bool reopenNow);
  const Value* unsaved(std::string_view key) const;

  std::filesystem::path path_;
  std::filesystem::path setAside_;
  sqlite3* db_ = nullptr;
  Statements* st_ = nullptr;
  Mode mode_ = Mode::Memory;
  std::map<std::string, Value, std::less<>> unsaved_;
  std::chrono::steady_clock::time_point lastReopen_;
};

}  // namespace engine
