// Persistent preferences: texts and 32-bit integers under text keys, kept in one SQLite file
// (WAL, full sync, every write committed at once). A damaged file is moved aside with an error
// line and a fresh store is started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PreferenceStore {
 public:
  // Opens (or creates) the store at `file`; its folder is created when missing.
  explicit PreferenceStore(std::filesystem::path file);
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

  const std::filesystem::path& path() const { return path_; }
  // Where a damaged file was moved at open, or empty.
  const std::filesystem::path& setAside() const { return setAside_; }

 private:
  struct Statements;
  void open();
  void close();

  std::filesystem::path path_;
  std::filesystem::path setAside_;
  sqlite3* db_ = nullptr;
  Statements* st_ = nullptr;
};

}  // namespace engine
