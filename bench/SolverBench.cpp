// The solver's grid search on shipped boards: the whole search from the board as loaded (what
// `solve` and the board tests run, without the scene check), and one hint (the next press from
// the board as loaded), for a small, a middle and the largest board of the set.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/BoardLoader.h"
#include "game/Solver.h"

namespace {

const std::filesystem::path kSource = MS_SOURCE_DIR;

const std::vector<game::Board>& Boards() {
  static const std::vector<game::Board> boards = game::BoardLoader::LoadFolder(kSource / "assets" / "boards");
  return boards;
}

void BM_SearchBoard(benchmark::State& state) {
  const game::Board& board = Boards()[static_cast<size_t>(state.range(0))];
  game::Solver::Options options;
  options.check = false;
  long traces = 0;
  for (auto _ : state) {
    const game::SolveResult r = game::Solver::Search(board, game::BoardState::Initial(board), options);
    traces = r.measures.traces;
    benchmark::DoNotOptimize(r.solved);
  }
  state.counters["traces"] = static_cast<double>(traces);
  state.SetLabel(board.file);
}
BENCHMARK(BM_SearchBoard)->Arg(0)->Arg(29)->Arg(59)->Unit(benchmark::kMillisecond);

void BM_NextPress(benchmark::State& state) {
  const game::Board& board = Boards()[static_cast<size_t>(state.range(0))];
  for (auto _ : state)
    benchmark::DoNotOptimize(game::Solver::NextPress(board, game::BoardState::Initial(board), {}));
  state.SetLabel(board.file);
}
BENCHMARK(BM_NextPress)->Arg(59)->Unit(benchmark::kMillisecond);

void BM_SearchAllBoards(benchmark::State& state) {
  game::Solver::Options options;
  options.check = false;
  for (auto _ : state)
    for (const game::Board& b : Boards())
      benchmark::DoNotOptimize(game::Solver::Search(b, game::BoardState::Initial(b), options).solved);
}
BENCHMARK(BM_SearchAllBoards)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
