// The bounded JSON reader against the library's own parser on the shipped ad configuration and a
// 1 MB document, and the cost of refusing a 100,000-deep answer (it stops at the 65th bracket).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/JsonReader.h"
#include "engine/TextFile.h"

namespace {

// The shipped file, found from this source file's path (run from the build folder, as the other
// benchmarks are); empty when not found.
std::string ShippedAds() {
  const std::filesystem::path assets = std::filesystem::path(MS_SOURCE_DIR) / "assets";
  auto text = engine::TextFile::Read(assets / "StreamingAssets" / "adcfg.json");
  return text ? *text : std::string();
}

std::string Megabyte() {
  std::string out = "{\"items\":[";
  while (out.size() < 1000 * 1000)
    out += "{\"name\":\"placement\",\"launchTime\":30,\"show\":true,\"ids\":[1,2,3]},";
  out.back() = ']';
  return out + "}";
}

void BM_Reader(benchmark::State& state, const std::string& text) {
  if (text.empty())
    state.SkipWithError("assets/StreamingAssets/adcfg.json not found: run from the build folder");
  for (auto _ : state)
    benchmark::DoNotOptimize(engine::JsonReader::Parse(text, "bench"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Library(benchmark::State& state, const std::string& text) {
  if (text.empty())
    state.SkipWithError("assets/StreamingAssets/adcfg.json not found: run from the build folder");
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_RefuseDeep(benchmark::State& state) {
  const std::string deep = "{\"k\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  for (auto _ : state) {
    try {
      engine::JsonReader::Parse(deep, "bench");
    } catch (const engine::JsonReadError& e) {
      benchmark::DoNotOptimize(e.position());
    }
  }
}

const std::string kAds = ShippedAds();
const std::string kMegabyte = Megabyte();

BENCHMARK_CAPTURE(BM_Reader, shipped_adcfg, kAds);
BENCHMARK_CAPTURE(BM_Library, shipped_adcfg, kAds);
BENCHMARK_CAPTURE(BM_Reader, one_megabyte, kMegabyte);
BENCHMARK_CAPTURE(BM_Library, one_megabyte, kMegabyte);
BENCHMARK(BM_RefuseDeep);

}  // namespace

BENCHMARK_MAIN();
