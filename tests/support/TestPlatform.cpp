// Temporary folders and a per-test platform.
#include "tests/support/TestPlatform.h"

#include <cstdlib>
#include <random>

namespace testsupport {

// Gives a test its own data folder and an engine platform running on it. The folder's random name
// is drawn again until a new folder could be created. The platform is built from that folder, the
// assets and the language, and a restart builds another from the same three.
TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("mirrorshot-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(path_, ec))
      break;
  }
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path SourceAssetsDir() {
  if (const char* src = std::getenv("MS_SOURCE_DIR"); src && *src)
    return std::filesystem::path(src) / "assets";
  for (auto p = std::filesystem::current_path(); !p.empty(); p = p.parent_path()) {
    if (std::filesystem::exists(p / "assets" / "settings.json"))
      return p / "assets";
    // The root folder is its own parent, so without this the loop would not end.
    if (p == p.parent_path())
      break;
  }
  return "assets";
}

TestPlatform::TestPlatform(std::optional<engine::SystemLanguage> language,
                           std::optional<std::filesystem::path> assetsDir)
    : language_(language), assets_(assetsDir ? *assetsDir : SourceAssetsDir()) {
  sink_ = std::make_shared<engine::MemorySink>();
  engine::Log::get().addSink(sink_);
  install();
}

// The sink goes last, so it can still record what is logged while the platform is uninstalled.
TestPlatform::~TestPlatform() {
  engine::Platform::install(nullptr);
  engine::Log::get().removeSink(sink_);
}

void TestPlatform::install() {
  engine::PlatformConfig cfg;
  cfg.dataDir = data_.path();
  cfg.assetsDir = assets_;
  cfg.language = language_;
  std::string err;
  cfg.settings = engine::Settings::Load(assets_ / "settings.json", &err);
  // The sharing question is a modal card over the menu on a fresh install; tests play a build
  // that does not ask, unless they ask for it (analytics_consent_default = "ask").
  cfg.settings.set("analytics_consent_default", "off");
  auto p = std::make_unique<engine::Platform>(std::move(cfg));
  auto clock = std::make_unique<engine::FakeWallClock>();
  // The raw pointer is taken before ownership moves into the platform.
  clock_ = clock.get();
  p->setClock(std::move(clock));
  p->app().captureOpenedUrls(true);
  engine::Platform::install(std::move(p));
}

void TestPlatform::restart() {
  // The time is read while the old platform still holds the clock, then set on the new one, so it
  // does not jump.
  int64_t now = clock_->nowTicks();
  engine::Platform::install(nullptr);
  install();
  clock_->set(now);
}

}  // namespace testsupport
