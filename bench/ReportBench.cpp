// Cost of an analytics report on the main thread with the desktop host (the "KEMBMSG" line into
// a log file plus the hand-off to the analytics store), and the store's sustained write rate.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/host/AnalyticsStore.h"
#include "app/host/DesktopHost.h"
#include "engine/Log.h"
#include "sdk/KEMBHostBridge.h"
#include "sdk/KEMBReport.h"

namespace {

// A scratch folder removed with its contents.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() /
           ("mirrorshot-bench-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A typical ad event: four pairs, about 90 bytes of parameter string.
const Kemb::KEMBEventParam kAdEvent{{"placement", "levelend_it"},
                                    {"event-name", "onAdShow"},
                                    {"ad-source", "Admob"},
                                    {"ad-id", "ca-app-pub-3940256099942544/1033173712"}};

// A file sink that leaves flushing to the stream's buffer: shows what the engine FileSink's
// flush after every line costs.
class BufferedFileSink : public engine::LogSink {
 public:
  explicit BufferedFileSink(const std::string& path) : out_(path, std::ios::app) {}
  void write(engine::LogLevel level, std::string_view line) override {
    out_ << '[' << engine::LogLevelName(level) << "] " << line << '\n';
  }

 private:
  std::ofstream out_;
};

constexpr int kBurst = 1000;  // reports per timed burst; the store catches up between bursts

// reportEvent as the game calls it, in bursts that fit the hand-off queue (a game reports a
// few events per second, far below the store's rate). Arg 0: stderr sink at warning level only
// (skips the debug line); 1: plus the engine FileSink of --log-file (writes and flushes each
// line); 2: plus a buffered file sink instead, for comparison.
void BM_ReportEventDesktopHost(benchmark::State& state) {
  Scratch dir;
  auto& log = engine::Log::get();
  log.clearSinks();
  log.addSink(std::make_shared<engine::StderrSink>(engine::LogLevel::Warning));
  const std::string logFile = (dir.path / "mirrorshot.log").string();
  if (state.range(0) == 1)
    log.addSink(std::make_shared<engine::FileSink>(logFile));
  if (state.range(0) == 2)
    log.addSink(std::make_shared<BufferedFileSink>(logFile));
  auto host = std::make_shared<app::DesktopHost>(dir.path);
  Kemb::KEMBHostBridge::setHost(host);
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i)
      Kemb::KEMBReport::reportEvent("Admob-Interstitial", kAdEvent);
    state.PauseTiming();
    host->flush();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.counters["time_per_event"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBurst),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Kemb::KEMBHostBridge::setHost(nullptr);
  state.counters["dropped"] = static_cast<double>(host->store().dropped());
  host.reset();
  log.clearSinks();
}
BENCHMARK(BM_ReportEventDesktopHost)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Only the flattening of the parameter map and the log text (no sinks, no host).
void BM_ParamString(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Kemb::KEMBReport::buildParamString(&kAdEvent));
}
BENCHMARK(BM_ParamString);

// The store's sustained rate: a batch of events appended as fast as possible, then committed.
void BM_StoreSustained(benchmark::State& state) {
  Scratch dir;
  const auto count = static_cast<int>(state.range(0));
  const std::string param = Kemb::KEMBReport::buildParamString(&kAdEvent);
  const std::optional<std::string> name = "Admob-Interstitial";
  app::AnalyticsStore store(app::AnalyticsStore::FileIn(dir.path));
  for (auto _ : state) {
    for (int i = 0; i < count; ++i)
      store.append("umeng", name, param);
    store.flush();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["dropped"] = static_cast<double>(store.dropped());
}
BENCHMARK(BM_StoreSustained)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
