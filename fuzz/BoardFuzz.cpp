// Fuzz target: a board file loaded and, when it loads, solved with a small search budget (a
// fuzzed board may be unsolvable or need a long search; the budget bounds the work per input,
// not what the solver may answer).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzPlatform.h"
#include "game/BoardLoader.h"
#include "game/Solver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzPlatform::get();
  const std::string text(fuzzsupport::AsText(data, size));
  game::Board board;
  try {
    board = game::BoardLoader::Parse(text, "fuzz.json");
  } catch (const game::BoardError&) {
    return 0;
  }
  game::Solver::Options options;
  options.maxTraces = 400;
  const game::SolveResult result = game::Solver::Solve(board, options);
  if (result.solved)
    game::Solver::Describe(board, result.solution);
  return 0;
}
