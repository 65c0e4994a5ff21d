// Cost of many TopOn units: applying an ad configuration with N TopOn banner units in one
// placement and asking them all to load (what start-up does), and one client callback routed to
// its unit among N. Both should grow at most linearly (start-up) or not at all (a callback).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "engine/Platform.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::adclients;

struct BenchPlatform {
  fs::path path;
  BenchPlatform() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("mirrorshot-bench-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path);
    engine::PlatformConfig cfg;
    cfg.dataDir = path;
    cfg.assetsDir = path;
    engine::Platform::install(std::make_unique<engine::Platform>(std::move(cfg)));
    freshSdk();
  }
  ~BenchPlatform() {
    sdk.reset();
    engine::Platform::install(nullptr);
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // A fresh SDK runtime whose networks answer nothing by themselves.
  void freshSdk() {
    sdk.reset();
    sdk.emplace(Kemb::KEMBRuntime::Networks::Manual);
  }
  std::optional<Kemb::KEMBRuntime::Scope> sdk;  // made after the platform, ended before it
};

nlohmann::json BannerDoc(int64_t units) {
  nlohmann::json ads = nlohmann::json::array();
  for (int64_t i = 0; i < units; ++i)
    ads.push_back({{"source", "TopOn"},
                   {"adid", std::string("b").append(std::to_string(i))},
                   {"loadSecond", 0},
                   {"showTimes", 0}});
  return {{"vendorList", {{{"name", "TopOn"}, {"appid", "a|k"}}}},
          {"placeList",
           {{{"name", "banner_position"},
             {"type", "Banner"},
             {"launchTime", 0},
             {"show", true},
             {"adList", ads}}}}};
}

// N banner placements of one TopOn unit each.
nlohmann::json PlacementsDoc(int64_t placements) {
  nlohmann::json list = nlohmann::json::array();
  for (int64_t i = 0; i < placements; ++i)
    list.push_back({{"name", std::string("p").append(std::to_string(i))},
                    {"type", "Banner"},
                    {"launchTime", 0},
                    {"show", true},
                    {"adList",
                     {{{"source", "TopOn"},
                       {"adid", std::string("b").append(std::to_string(i))},
                       {"loadSecond", 0},
                       {"showTimes", 0}}}}});
  return {{"vendorList", {{{"name", "TopOn"}, {"appid", "a|k"}}}}, {"placeList", list}};
}

// A fresh SDK with the document applied and every unit loaded.
Kemb::AdvertManager* Build(BenchPlatform& platform, const nlohmann::json& doc) {
  platform.freshSdk();
  Kemb::AdvertManager* m = Kemb::AdvertManager::getInstance("app", "desc", false);
  m->libInitByJConfig(&doc);
  m->getPlacement(std::string("banner_position"))->load(nullptr, nullptr);
  return m;
}

// Apply the document and load every unit.
void BM_TopOnStartup(benchmark::State& state) {
  BenchPlatform platform;
  const nlohmann::json doc = BannerDoc(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(Build(platform, doc));
  state.SetComplexityN(state.range(0));
}

// Apply a document of N placements (one unit each).
void BM_TopOnManyPlacements(benchmark::State& state) {
  BenchPlatform platform;
  const nlohmann::json doc = PlacementsDoc(state.range(0));
  for (auto _ : state) {
    platform.freshSdk();
    Kemb::AdvertManager* m = Kemb::AdvertManager::getInstance("app", "desc", false);
    m->libInitByJConfig(&doc);
    benchmark::DoNotOptimize(m);
  }
}

// One load callback among N units.
void BM_TopOnCallback(benchmark::State& state) {
  BenchPlatform platform;
  Build(platform, BannerDoc(state.range(0)));
  const std::string id = std::string("b").append(std::to_string(state.range(0) / 2));
  TopOnBannerService& banner = TopOnClient::instance().banner();
  for (auto _ : state)
    banner.deliverLoadFail(id, "4001", "Return Ad is empty.");
}

}  // namespace

BENCHMARK(BM_TopOnStartup)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_TopOnManyPlacements)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopOnCallback)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
