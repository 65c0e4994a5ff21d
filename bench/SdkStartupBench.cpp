// Cost of SDK start-up from the shipped files: the launch counted, gbcfg.json and adcfg.json read
// and parsed, the three ad networks started, the placements and their controllers built, and the
// boot object's three first loads requested (the simulated clients schedule their answers on the
// worker thread, which is never allowed to answer within the measurement).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include <optional>

#include "adclients/AdSimulator.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "sdk/Adcontrol.h"
#include "sdk/KEMBHost.h"
#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::adclients;

struct Scratch {
  fs::path path;
  explicit Scratch(bool memory = false) {
    std::random_device rd;
    const fs::path base =
        memory && fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    path = base / ("mirrorshot-bench-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A host that only counts: the figure is the SDK's own cost.
class CountingHost : public Kemb::KEMBHost {
 public:
  void reportEvent(std::string_view, const std::optional<std::string>&, std::string) override { ++events; }
  void shareString(const std::optional<std::string>&, const std::optional<std::string>&) override {}
  void mailString(const std::optional<std::string>&, const std::optional<std::string>&,
                  const std::optional<std::string>&) override {}
  void Quit(const std::optional<std::string>&) override {}
  void setAppRunCount(int32_t) override {}
  void setGBConfig(const std::optional<std::string>&) override {}
  size_t events = 0;
};

// A fresh SDK runtime for one launch; its networks answer nothing while measuring.
void FreshSdk(std::optional<Kemb::KEMBRuntime::Scope>& sdk) {
  sdk.reset();
  sdk.emplace(Kemb::KEMBRuntime::Networks::Threaded);
  AdSimSettings sim;
  sim.latencySeconds = 3600;
  AdSimulator::configure(sim);
}

void StartUp(benchmark::State& state, bool fileLog, bool memoryDisk) {
  Scratch data(memoryDisk);
  engine::PlatformConfig cfg;
  cfg.dataDir = data.path;
  cfg.assetsDir = fs::path(MS_SOURCE_DIR) / "assets";
  engine::Platform::install(std::make_unique<engine::Platform>(std::move(cfg)));
  std::shared_ptr<engine::LogSink> sink;
  if (fileLog) {
    sink = std::make_shared<engine::FileSink>((data.path / "bench.log").string());
    engine::Log::get().addSink(sink);
  }
  auto host = std::make_shared<CountingHost>();
  Kemb::KEMBHostBridge::setHost(host);
  std::optional<Kemb::KEMBRuntime::Scope> sdk;  // after the platform, ended before it

  for (auto _ : state) {
    state.PauseTiming();
    FreshSdk(sdk);
    state.ResumeTiming();
    Kemb::KEMBManager::init();
    // What the boot object's start-up asks for.
    Kemb::KEMBManager::loadAdvertmentIfNot(Kemb::Adcontrol::INTERSTITIAL_PLACEMENT, nullptr, nullptr);
    Kemb::KEMBManager::loadAdvertmentIfNot(Kemb::Adcontrol::BANNER_PLACEMENT, nullptr, nullptr);
    Kemb::KEMBManager::loadAdvertmentIfNot(Kemb::Adcontrol::REWARDVIDEO_PLACEMENT, nullptr, nullptr);
    benchmark::DoNotOptimize(Kemb::KEMBManager::state().m_adManager);
  }
  state.counters["placements"] = static_cast<double>(
      Kemb::KEMBManager::state().m_adManager ? Kemb::KEMBManager::state().m_adManager->placementList().size()
                                             : 0);
  state.counters["reports"] =
      benchmark::Counter(static_cast<double>(host->events), benchmark::Counter::kAvgIterations);
  sdk.reset();
  engine::Platform::install(nullptr);
  Kemb::KEMBHostBridge::setHost(nullptr);
  if (sink)
    engine::Log::get().removeSink(sink);
}

// Data folder on the disk: includes the synced write of the launch count.
void BM_SdkStartup(benchmark::State& state) {
  StartUp(state, false, false);
}
void BM_SdkStartupWithFileLog(benchmark::State& state) {
  StartUp(state, true, false);
}
// Data folder in memory (/dev/shm): the SDK's own work without the storage's sync.
void BM_SdkStartupMemoryDisk(benchmark::State& state) {
  StartUp(state, false, true);
}

}  // namespace

BENCHMARK(BM_SdkStartup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdkStartupWithFileLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdkStartupMemoryDisk)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
