// Test fixture pieces: a temporary folder, and a platform installed on it with the repository's
// assets, a memory log sink and a fake wall clock.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/WallClock.h"

namespace testsupport {

// A fresh folder under the system temp folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The repository's assets folder (from MS_SOURCE_DIR, else found from the working folder).
std::filesystem::path SourceAssetsDir();

// Installs a platform for one test and uninstalls it afterwards.
class TestPlatform {
 public:
  explicit TestPlatform(std::optional<engine::SystemLanguage> language = engine::SystemLanguage::English,
                        std::optional<std::filesystem::path> assetsDir = std::nullopt);
  ~TestPlatform();

  engine::Platform& platform() { return engine::Platform::get(); }
  engine::MemorySink& log() { return *sink_; }
  engine::FakeWallClock& clock() { return *clock_; }
  const std::filesystem::path& dataDir() const { return data_.path(); }
  // Closes and reopens the platform on the same data folder (a restart of the program).
  void restart();

 private:
  void install();
  TempDir data_;
  std::optional<engine::SystemLanguage> language_;
  std::filesystem::path assets_;
  std::shared_ptr<engine::MemorySink> sink_;
  engine::FakeWallClock* clock_ = nullptr;
};

}  // namespace testsupport
