// The fuzz targets' platform.
#include "fuzz/FuzzPlatform.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/WallClock.h"
#include "sdk/KEMBHost.h"
#include "sdk/KEMBHostBridge.h"

#ifndef MS_SOURCE_DIR
#error "MS_SOURCE_DIR must name the repository"
#endif

namespace fuzzsupport {

namespace fs = std::filesystem;

namespace {

// Builds every line and drops it: the cost of logging is fuzzed, the output is not kept.
class DropSink : public engine::LogSink {
 public:
  void write(engine::LogLevel, std::string_view line) override { bytes_ += line.size(); }

 private:
  size_t bytes_ = 0;
};

// A host that takes every call and keeps only what the SDK handed over last, by size.
class SizeHost : public Kemb::KEMBHost {
 public:
  void reportEvent(std::string_view, const std::optional<std::string>& name, std::string param) override {
    bytes_ = (name ? name->size() : 0) + param.size();
  }
  void shareString(const std::optional<std::string>&, const std::optional<std::string>&) override {}
  void mailString(const std::optional<std::string>&, const std::optional<std::string>&,
                  const std::optional<std::string>&) override {}
  void Quit(const std::optional<std::string>&) override {}
  void setAppRunCount(int32_t) override {}
  void setGBConfig(const std::optional<std::string>& config) override {
    bytes_ = config ? config->size() : 0;
  }

 private:
  size_t bytes_ = 0;
};

// A folder in memory when the machine has one (the preference store syncs every write).
fs::path ScratchRoot() {
  std::error_code ec;
  fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / ("mirrorshot-fuzz-" + std::to_string(::getpid()));
}

}  // namespace

FuzzPlatform& FuzzPlatform::get() {
  static FuzzPlatform* platform = new FuzzPlatform();  // lives for the process, like the fuzzer
  return *platform;
}

FuzzPlatform::FuzzPlatform() : root_(ScratchRoot()), data_(root_ / "data"), assets_(root_ / "assets") {
  fs::remove_all(root_);
  fs::create_directories(data_);
  fs::copy(fs::path(MS_SOURCE_DIR) / "assets", assets_, fs::copy_options::recursive);
  engine::Log::get().clearSinks();
  engine::Log::get().addSink(std::make_shared<DropSink>());
  install();
  sdk_.emplace(Kemb::KEMBRuntime::Networks::Manual);
  Kemb::KEMBHostBridge::setHost(std::make_shared<SizeHost>());
  // The scratch folder goes with the process, however the fuzzer ends it.
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(get().root_, ec);
  });
}

void FuzzPlatform::install() {
  engine::PlatformConfig cfg;
  cfg.dataDir = data_;
  cfg.assetsDir = assets_;
  cfg.language = engine::SystemLanguage::English;
  cfg.settings = engine::Settings::Load(assets_ / "settings.json");
  auto p = std::make_unique<engine::Platform>(std::move(cfg));
  auto clock = std::make_unique<engine::FakeWallClock>();
  clock->set(638'000'000'000'000'000);  // a fixed day, so pacing and lifetimes repeat
  p->setClock(std::move(clock));
  p->app().captureOpenedUrls(true);
  engine::Platform::install(std::move(p));
}

void FuzzPlatform::restart() {
  sdk_.reset();
  engine::Platform::install(nullptr);
  install();
  sdk_.emplace(Kemb::KEMBRuntime::Networks::Manual);
}

void FuzzPlatform::clearData() {
  sdk_.reset();
  engine::Platform::install(nullptr);
  fs::remove_all(data_);
  fs::create_directories(data_);
  install();
  sdk_.emplace(Kemb::KEMBRuntime::Networks::Manual);
}

void FuzzPlatform::resetSdk() {
  sdk_.reset();
  sdk_.emplace(Kemb::KEMBRuntime::Networks::Manual);
}

void FuzzPlatform::writeFile(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view text) {
  size_t nul = text.find('\0');
  if (nul == std::string_view::npos)
    return {text, {}};
  return {text.substr(0, nul), text.substr(nul + 1)};
}

}  // namespace fuzzsupport
