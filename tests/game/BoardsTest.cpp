// Board files: load errors that name the file and the field; every shipped board solved by the
// solver and then won by the built-in player through the real input path.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "game/AutoPlayer.h"
#include "game/BoardLoader.h"
#include "game/BoardSymmetry.h"
#include "game/Solver.h"
#include "tests/game/GameFixture.h"
#include "tests/support/GamePrinters.h"

namespace gametest {
namespace {

TEST(BoardLoader, ReadsTheMapLegendInReadingOrder) {
  const game::Board b = game::BoardLoader::Parse(
      R"({"title":"T","reflections":6,"max_length":12.5,"map":["#E.L","F7J.","..>E"]})", "x.json");
  EXPECT_EQ(b.file, "x.json");
  EXPECT_EQ(b.title, "T");
  EXPECT_EQ(b.width, 4);
  EXPECT_EQ(b.height, 3);
  EXPECT_EQ(b.reflections, 6);
  EXPECT_FLOAT_EQ(b.maxLength, 12.5f);
  EXPECT_EQ(b.shooter, (game::Cell{2, 2}));
  EXPECT_EQ(b.heading, game::Heading::East);
  ASSERT_EQ(b.enemies.size(), 2u);
  EXPECT_EQ(b.enemies[1], (game::Cell{3, 2}));
  ASSERT_EQ(b.mirrors.size(), 4u);
  const game::Facing facings[] = {game::Facing::NE, game::Facing::SE, game::Facing::SW, game::Facing::NW};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(b.mirrors[i].facing, facings[i]);
  ASSERT_EQ(b.walls.size(), 1u);
}

TEST(BoardLoader, AFaultyBoardNamesTheFileAndTheField) {
  struct Case {
    const char* doc;
    const char* field;
  };
  const Case cases[] = {
      {R"({"title":"T","map":["E^"],)", "(document)"},
      {R"([1,2])", "(document)"},
      {R"({"map":["E^"]})", "title"},
      {R"({"title":5,"map":["E^"]})", "title"},
      {R"({"title":"T"})", "map"},
      {R"({"title":"T","map":"E^"})", "map"},
      {R"({"title":"T","map":["E^", 7]})", "map[1]"},
      {R"({"title":"T","map":["E^", "E"]})", "map[1]"},
      {R"({"title":"T","map":["E^x"]})", "map[0]"},
      {R"({"title":"T","map":["E.."]})", "map"},
      {R"({"title":"T","map":["E^^"]})", "map"},
      {R"({"title":"T","map":["..^"]})", "map"},
      {R"({"title":"T","map":["E^"],"reflections":"8"})", "reflections"},
      {R"({"title":"T","map":["E^"],"reflections":-1})", "reflections"},
      {R"({"title":"T","map":["E^"],"max_length":0.5e9})", "max_length"},
      {R"({"title":"T","map":["E^"],"maxlength":10})", "maxlength"},
      {R"({"title":"T","map":["E^"],"max_length":1e309})", "(document)"},
      {R"({"title":"T","map":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
       "(document)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    try {
      game::BoardLoader::Parse(c.doc, "bad.json");
      ADD_FAILURE() << "accepted";
    } catch (const game::BoardError& e) {
      EXPECT_EQ(e.file(), "bad.json");
      EXPECT_EQ(e.field(), c.field);
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos);
    }
  }
}

TEST(BoardLoader, AnUnknownKeyIsEchoedShortened) {
  const std::string key(8 << 20, 'k');
  try {
    game::BoardLoader::Parse("{\"title\":\"T\",\"map\":[\"E^\"],\"" + key + "\":1}", "big.json");
    ADD_FAILURE() << "accepted";
  } catch (const game::BoardError& e) {
    // Over the reader's size limit: refused as a document, never echoed.
    EXPECT_EQ(e.field(), "(document)");
    EXPECT_LT(std::string(e.what()).size(), 300u);
  }
  try {
    game::BoardLoader::Parse("{\"title\":\"T\",\"map\":[\"E^\"],\"" + key.substr(0, 500'000) + "\":1}",
                             "big.json");
    ADD_FAILURE() << "accepted";
  } catch (const game::BoardError& e) {
    EXPECT_EQ(e.field().substr(0, 80), key.substr(0, 80));
    EXPECT_LT(std::string(e.what()).size(), 300u);
  }
}

TEST(BoardLoader, AFolderLoadsInFileNameOrderAndStopsAtTheFirstBadFile) {
  testsupport::TempDir dir;
  auto write = [&](const char* name, const char* text) { std::ofstream(dir.path() / name) << text; };
  write("10-b.json", R"({"title":"B","map":["E^"]})");
  write("02-a.json", R"({"title":"A","map":["E^"]})");
  write("notes.txt", "not a board");
  auto boards = game::BoardLoader::LoadFolder(dir.path());
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0].file, "02-a.json");
  EXPECT_EQ(boards[1].file, "10-b.json");
  write("05-c.json", R"({"title":"C","map":["E^"],"reflections":true})");
  try {
    game::BoardLoader::LoadFolder(dir.path());
    ADD_FAILURE() << "accepted";
  } catch (const game::BoardError& e) {
    EXPECT_EQ(e.file(), "05-c.json");
    EXPECT_EQ(e.field(), "reflections");
  }
  testsupport::TempDir empty;
  EXPECT_THROW(game::BoardLoader::LoadFolder(empty.path()), game::BoardError);
  EXPECT_THROW(game::BoardLoader::LoadFolder(empty.path() / "missing"), game::BoardError);
}

TEST(Solver, AnUnsolvableBoardFailsAndNamesTheBoard) {
  // The enemy sits behind a wall no mirror can reach round.
  const game::Board b = MapBoard({"..E..", "#####", ".....", "..^.."}, "walled.json");
  const game::SolveResult r = game::Solver::Solve(b);
  EXPECT_FALSE(r.solved);
  EXPECT_NE(r.error.find("walled.json"), std::string::npos);
}

TEST(Solver, ATightLengthBudgetRulesOutTheLongWayRound) {
  // As set, the line goes the long way round (four mirrors, 12 units) to the enemy. With a budget
  // of 4.5 only the short way (mirror 2 turned once, 4 units) offers a shot; with 3 none does.
  const std::vector<std::string> map = {"F...7", ".....", "E.F.J", ".....", "..^.."};
  struct Case {
    float budget;
    bool solved;
    std::vector<game::Turn> turns;
  };
  const Case cases[] = {{40, true, {}}, {4.5f, true, {{2, 1}}}, {3, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    const game::SolveResult r = game::Solver::Solve(MapBoard(map, "t.json", 10, c.budget));
    ASSERT_EQ(r.solved, c.solved) << r.error;
    if (!c.solved)
      continue;
    ASSERT_EQ(r.solution.shots.size(), 1u);
    EXPECT_EQ(r.solution.shots[0].turns, c.turns);
  }
}

TEST(Solver, MeasuresCountThePlansWithTheFewestPressesAndTheShotsThatNeedNone) {
  struct Case {
    const char* what;
    std::vector<std::string> map;
    int presses;
    uint64_t solutions;
    int freeShots;
  };
  const Case cases[] = {
      // The middle mirror turned twice sends the line left round two mirrors; turned once, with
      // the right-hand mirror turned once, right round two others: two plans of two presses.
      {"two ways round", {"F.E.7", ".....", "L.L.7", ".....", "..^.."}, 2, 2, 0},
      // Two enemies in a row: both shots need no press.
      {"in a row", {"E..", "E..", "...", "^.."}, 0, 1, 2},
      // Kill order matters: right first (one press), then left (one more).
      {"right then left", {"E.L.E", ".....", "..^.."}, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::Board board = MapBoard(c.map);
    const game::SolveResult r = game::Solver::Solve(board);
    ASSERT_TRUE(r.solved) << r.error;
    EXPECT_EQ(r.measures.presses, c.presses);
    EXPECT_EQ(r.solution.totalTurns(), c.presses);
    EXPECT_EQ(r.measures.solutions, c.solutions);
    EXPECT_EQ(r.measures.freeShots, c.freeShots);
    // Turned, the board asks the same. Seen in a mirror it is the same puzzle (one key), though
    // the presses differ: a press turns clockwise, and a mirror image turns the other way.
    game::Board seen = board;
    for (int k = 0; k < 8; ++k) {
      seen = k == 4 ? game::BoardSymmetry::Flipped(seen) : game::BoardSymmetry::Turned(seen);
      const game::SolveResult again = game::Solver::Solve(seen);
      ASSERT_TRUE(again.solved) << k << ": " << again.error;
      if (k < 4) {
        EXPECT_EQ(again.measures.presses, c.presses) << k;
        EXPECT_EQ(again.measures.solutions, c.solutions) << k;
      }
      EXPECT_EQ(game::BoardSymmetry::CanonicalKey(seen), game::BoardSymmetry::CanonicalKey(board)) << k;
    }
  }
}

TEST(Solver, ASearchPastItsBudgetStopsAndSaysSo) {
  // Mirrors across the shooter's way, enemies all round: many states.
  const game::Board board = MapBoard({"E.E.E.E", "L7L7L7.", "E.....E", "7L7L7L.", "E.E.E.E", "...^..."});
  struct Case {
    long traces, states;
  };
  for (const Case c : {Case{50, 200'000}, Case{2'000'000, 20}}) {
    game::Solver::Options o;
    o.maxTraces = c.traces;
    o.maxStates = c.states;
    const game::SolveResult r = game::Solver::Solve(board, o);
    EXPECT_FALSE(r.solved);
    EXPECT_NE(r.error.find("search budget"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("test.json"), std::string::npos) << r.error;
  }
}

TEST(Solver, NextPressNamesTheFirstMirrorOfTheCheapestPlanFromTheStateGiven) {
  const game::Board board = MapBoard({"E.L.E", ".....", "..^.."});
  game::BoardState state = game::BoardState::Initial(board);
  EXPECT_EQ(game::Solver::NextPress(board, state, {}), 0);
  // Turned once the line already ends on the right-hand enemy: no press is next, a shot is.
  state.facing[0] = static_cast<uint8_t>(game::Facing::SE);
  EXPECT_EQ(game::Solver::NextPress(board, state, {}), std::nullopt);
  // With it down, the left one needs the mirror again.
  state.alive[1] = false;
  EXPECT_EQ(game::Solver::NextPress(board, state, {}), 0);
  state.alive[0] = false;
  EXPECT_EQ(game::Solver::NextPress(board, state, {}), std::nullopt);
}

// The rules the shipped set keeps, by the solver's measures.
TEST(ShippedBoardRules, EveryShotNeedsATurnNoPuzzleTwiceFloorUsedAndDifficultyRises) {
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  ASSERT_GE(boards.size(), 60u);
  game::Solver::Options options;
  options.check = false;  // the replay below flies the bullets
  std::vector<game::BoardMeasures> measures;
  std::map<std::string, std::string> byKey;
  for (const game::Board& b : boards) {
    SCOPED_TRACE(b.file);
    const game::SolveResult r = game::Solver::Solve(b, options);
    ASSERT_TRUE(r.solved) << r.error;
    measures.push_back(r.measures);
    // From the board as loaded, and after any shot of any plan with the fewest presses, the line
    // as it stands ends on no enemy: every shot needs a turn first.
    EXPECT_EQ(r.measures.freeShots, 0);
    for (const game::Shot& shot : r.solution.shots)
      EXPECT_FALSE(shot.turns.empty());
    const auto [it, fresh] = byKey.emplace(game::BoardSymmetry::CanonicalKey(b), b.file);
    EXPECT_TRUE(fresh) << "the same puzzle as " << it->second << " (seen in a mirror or turned)";
    // The floor is used: three rows and three columns in four hold a piece or a line of the plan,
    // and pieces and lines cover at least three cells in ten.
    std::set<std::pair<int, int>> cells;
    for (const game::BeamPath& line : game::Solver::Lines(b, r.solution))
      for (const game::Cell& c : line.cells)
        cells.insert({c.col, c.row});
    for (const auto* list : {&b.walls, &b.enemies})
      for (const game::Cell& c : *list)
        cells.insert({c.col, c.row});
    for (const game::MirrorSpec& m : b.mirrors)
      cells.insert({m.cell.col, m.cell.row});
    std::set<int> rows, cols;
    for (const auto& [c, row] : cells) {
      cols.insert(c);
      rows.insert(row);
    }
    EXPECT_GE(rows.size() * 4, static_cast<size_t>(b.height) * 3);
    EXPECT_GE(cols.size() * 4, static_cast<size_t>(b.width) * 3);
    EXPECT_GE(cells.size() * 10, static_cast<size_t>(b.width * b.height) * 3);
  }
  // Presses never fall from one board to the next; search size and budget use rise, and plans to
  // choose from thin out, in steps of ten boards (medians).
  for (size_t i = 1; i < measures.size(); ++i)
    EXPECT_GE(measures[i].presses, measures[i - 1].presses) << boards[i].file;
  EXPECT_EQ(measures.front().presses, 1);
  auto median = [&](size_t from, auto field) {
    std::vector<double> v;
    for (size_t i = from; i < std::min(from + 10, measures.size()); ++i)
      v.push_back(field(measures[i]));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (size_t step = 10; step < measures.size(); step += 10) {
    SCOPED_TRACE("boards " + std::to_string(step + 1) + " on");
    auto states = [](const game::BoardMeasures& m) { return static_cast<double>(m.states); };
    auto budget = [](const game::BoardMeasures& m) { return static_cast<double>(m.tightness); };
    auto plans = [](const game::BoardMeasures& m) { return static_cast<double>(m.solutions); };
    EXPECT_GE(median(step, states), median(step - 10, states));
    EXPECT_GE(median(step, budget), median(step - 10, budget));
    EXPECT_LE(median(step, plans), median(step - 10, plans));
  }
  EXPECT_GT(measures.back().presses, 5 * measures.front().presses);
}

// Every shipped board: the solver finds a way, and the built-in player wins it in a level scene
// through pointer presses alone. Ten boards a test, so that the runner can spread them.
class ShippedBoards : public GameFixture {};
class ShippedBoardsReplay : public GameFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedBoardsReplay, EveryBoardIsSolvedAndWonByReplayingTheSolution) {
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  ASSERT_GE(boards.size(), 60u);
  Register(boards);
  const size_t first = static_cast<size_t>(GetParam());
  for (size_t i = first; i < std::min(first + 10, boards.size()); ++i) {
    SCOPED_TRACE(boards[i].file);
    platform.platform().prefs().setInt(game::kPrefLevel, static_cast<int32_t>(i));
    world->LoadSceneNow(game::kSceneGame);
    game::AutoPlayer player(*world);
    std::string won;
    player.onWin = [&](const game::AutoPlayer::Win& w) {
      won = w.file;
      return false;
    };
    for (long f = 0; f < 20000 && !player.stopped(); ++f) {
      player.beforeFrame();
      Step();
    }
    EXPECT_FALSE(player.failed()) << player.error();
    EXPECT_EQ(won, boards[i].file) << "board " << boards[i].file << " was not won";
    EXPECT_EQ(StoredLevel(), static_cast<int>(i) + 1);
  }
}

// Boards 1-10, 11-20, ...; a set that grows past the last start is caught by the rules test's
// count and needs one more entry here.
INSTANTIATE_TEST_SUITE_P(TenAtATime, ShippedBoardsReplay, ::testing::Range(0, 60, 10),
                         [](const auto& info) { return "FromBoard" + std::to_string(info.param); });

TEST_F(ShippedBoards, ThePlayerGivesUpOnAnUnsolvableBoardAndNamesIt) {
  Register({MapBoard({"..E..", "#####", ".....", "..^.."}, "walled.json")});
  world->LoadSceneNow(game::kSceneGame);
  game::AutoPlayer player(*world);
  for (int f = 0; f < 10 && !player.stopped(); ++f) {
    player.beforeFrame();
    Step();
  }
  EXPECT_TRUE(player.failed());
  EXPECT_NE(player.error().find("walled.json"), std::string::npos) << player.error();
}

}  // namespace
}  // namespace gametest
