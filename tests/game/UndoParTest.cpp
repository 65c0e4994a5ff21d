// Undo of mirror presses, the board's par and the stars of a win.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "game/BoardPar.h"
#include "game/BoardPrefab.h"
#include "game/HintButton.h"
#include "game/LevelProgress.h"
#include "game/Solver.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

// Plays shipped boards to check three linked things: taking back mirror presses, the par found by
// the solver, and the stars a win earns from presses against par. Play loads one board,
// PressMirror turns mirrors through the camera as a player would, and Facings reads the resulting
// state back through the hint button. The manager's turns() counts presses less those undone,
// while undoable() tells how many can still be taken back and drops to 0 at a shot. WinByHand ends
// a board without shooting.
class UndoAndPar : public GameFixture {
 protected:
  void SetUp() override {
    boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
    // The tests play index 12, so at least 13 boards must load; a failure here skips the test
    // body.
    ASSERT_GE(boards.size(), 13u);
  }
  // Registers the boards from 0 up to and including index, so the chosen one is the last: index 12
  // gives 13 boards. The level is stored before the scene loads, so that the game starts on it.
  void Play(size_t index) {
    Register({boards.begin(), boards.begin() + static_cast<long>(index) + 1});
    platform.platform().prefs().setInt(game::kPrefLevel, static_cast<int32_t>(index));
    world->LoadSceneNow(game::kSceneGame);
    Step();
  }
  // Without a state the test is marked failed and an empty list comes back, so the caller can go
  // on without reading an empty optional.
  std::vector<uint8_t> Facings() {
    auto* hint = Find(game::names::kHintButton)->GetComponent<game::HintButton>();
    const std::optional<game::BoardState> s = hint->CurrentState();
    EXPECT_TRUE(s);
    return s ? s->facing : std::vector<uint8_t>{};
  }
  void PressMirror(int m) {
    PressWorld(game::BoardPrefab::TapPoint(*Find(game::BoardPrefab::MirrorName(m))));
  }
  // Control goes down before the key and both are held through the same frame, which makes the
  // chord. The frame after the release lets the next call count as a new press.
  void Key(engine::KeyCode k, bool withControl = false) {
    if (withControl)
      world->input().setKey(engine::KeyCode::Control, true);
    world->input().setKey(k, true);
    Step();
    world->input().setKey(k, false);
    world->input().setKey(engine::KeyCode::Control, false);
    Step();
  }
  std::string TurnsText() { return Find(game::names::kTurnsText)->GetComponent<engine::UIText>()->text; }
  bool UndoOffered() {
    return Find(game::names::kUndoButton)->GetComponent<engine::UIButton>()->interactable;
  }
  // Kills the enemies directly, so the mirrors need not lead a bullet to them; the 60 frames give
  // the win panel time to come up.
  void WinByHand() {
    for (auto* e : world->FindGameObjectsWithTag(game::kTagEnemy))
      KillByHand(*e);
    Step(60);
    ASSERT_TRUE(Find(game::names::kWinPanel) && Find(game::names::kWinPanel)->activeSelf());
  }
  std::vector<game::Board> boards;
};

TEST_F(UndoAndPar, ThreePressesTakenBackByButtonCtrlZAndBackspaceGiveTheStartFacingsExactly) {
  Play(12);  // several mirrors
  const std::vector<uint8_t> start = Facings();
  EXPECT_FALSE(UndoOffered());
  PressMirror(0);
  Step(30);
  PressMirror(1);
  PressMirror(0);  // pressed again while turning
  Step(30);
  EXPECT_EQ(Manager()->turns(), 3);
  EXPECT_EQ(Manager()->undoable(), 3u);
  EXPECT_NE(Facings(), start);
  EXPECT_TRUE(UndoOffered());
  // Three presses can be undone here: the button leaves 2, Ctrl+Z leaves 1, Z alone keeps 1, and
  // Backspace takes the last. No frames are waited for between them, so an undo may arrive while a
  // plate still turns.
  PressButton(game::names::kUndoButton);
  Key(engine::KeyCode::Z, true);
  Key(engine::KeyCode::Z);  // Z alone is no undo
  EXPECT_EQ(Manager()->undoable(), 1u);
  Key(engine::KeyCode::Backspace);
  Step(30);
  EXPECT_EQ(Facings(), start);
  EXPECT_EQ(Manager()->turns(), 0);
  EXPECT_FALSE(UndoOffered());
  // Nothing more to take back: a further undo turns nothing.
  Key(engine::KeyCode::Backspace);
  Step(30);
  EXPECT_EQ(Facings(), start);
  // The plates stand exactly where they were built.
  const game::Board& board = boards[12];
  for (size_t m = 0; m < board.mirrors.size(); ++m) {
    const auto* plate = game::BoardPrefab::Plate(*Find(game::BoardPrefab::MirrorName(static_cast<int>(m))));
    // Compares where the plates point, not their quaternions, since q and -q are the same
    // rotation. A dot product within 1e-6 of 1 allows an angle of about 0.08 degrees.
    const engine::Vec3 now = plate->transform().localRotation() * engine::Vec3{0, 0, 1};
    const engine::Vec3 built =
        engine::Quat::Euler(0, game::BoardPrefab::MirrorYaw(board.mirrors[m].facing), 0) *
        engine::Vec3{0, 0, 1};
    EXPECT_NEAR(engine::Dot(now, built), 1.0f, 1e-6f) << m;
  }
}

TEST_F(UndoAndPar, AShotClearsWhatUndoCanTakeBack) {
  Play(12);
  PressMirror(0);
  PressMirror(1);
  Step(30);
  Manager()->Shoot();
  EXPECT_EQ(Manager()->undoable(), 0u);
  // The facings at the shot are the new floor: undo must not go behind them, and only the press
  // made after the shot can be taken back.
  const std::vector<uint8_t> after = Facings();
  Key(engine::KeyCode::Backspace);
  Step(30);
  EXPECT_EQ(Facings(), after);
  EXPECT_EQ(Manager()->turns(), 2) << "presses before the shot still count";
  PressMirror(1);
  Step(30);
  Key(engine::KeyCode::Backspace);
  Step(30);
  EXPECT_EQ(Facings(), after) << "the press after the shot is taken back";
}

TEST_F(UndoAndPar, EveryShippedBoardHasTheSolversFewestPressesAsItsPar) {
  for (const game::Board& b : boards) {
    SCOPED_TRACE(b.file);
    const game::SolveResult r = game::Solver::Search(b, game::BoardState::Initial(b), {});
    // An unsolved board has no fewest presses to compare, so the test stops here.
    ASSERT_TRUE(r.solved);
    EXPECT_EQ(game::BoardPar::For(b), r.measures.presses);
  }
  Play(12);
  EXPECT_EQ(TurnsText(),
            Text("turns") + " 0 \u00b7 " + Text("par") + " " + std::to_string(*Manager()->par()));
  PressMirror(0);
  EXPECT_EQ(TurnsText(),
            Text("turns") + " 1 \u00b7 " + Text("par") + " " + std::to_string(*Manager()->par()));
}

struct StarCase {
  int presses;
  std::optional<int> par;
  bool hint;
  int stars;
};
// googletest finds this by argument-dependent lookup, so it has to stay in StarCase's namespace.
void PrintTo(const StarCase& c, std::ostream* os) {
  *os << c.presses << " presses, par " << (c.par ? std::to_string(*c.par) : "none")
      << (c.hint ? ", hint" : "");
}
class StarRule : public ::testing::TestWithParam<StarCase> {};

// In the table, presses at or under par give three stars, one or two over give two, and three or
// more over give one. A hint lowers three stars to two but leaves one at one, and a board without
// a par gives none: with par 2, 4 presses earn two stars and 5 earn one.
TEST_P(StarRule, StarsForPressesAgainstPar) {
  const StarCase& c = GetParam();
  EXPECT_EQ(game::LevelProgress::StarsFor(c.presses, c.par, c.hint), c.stars);
}

INSTANTIATE_TEST_SUITE_P(Table, StarRule,
                         ::testing::Values(StarCase{2, 2, false, 3}, StarCase{0, 0, false, 3},
                                           StarCase{1, 2, false, 3},  // under par: a shorter way found
                                           StarCase{3, 2, false, 2}, StarCase{4, 2, false, 2},
                                           StarCase{5, 2, false, 1}, StarCase{40, 2, false, 1},
                                           StarCase{2, 2, true, 2}, StarCase{5, 2, true, 1},
                                           StarCase{2, std::nullopt, false, 0}),
                         testsupport::PrintedName());

TEST_F(UndoAndPar, AWinAtParEarnsThreeStarsKeptAsTheBestUntilProgressIsReset) {
  const size_t index = 12;
  const game::Board& board = boards[index];
  const game::SolveResult plan = game::Solver::Search(board, game::BoardState::Initial(board), {});
  ASSERT_TRUE(plan.solved);
  Play(index);
  for (const game::Turn& t : plan.solution.shots.front().turns)
    for (int q = 0; q < t.quarterTurns; ++q) {
      PressMirror(t.mirror);
      Step(30);
    }
  // The rest of the plan's presses, as if made for later shots.
  for (size_t s = 1; s < plan.solution.shots.size(); ++s)
    for (const game::Turn& t : plan.solution.shots[s].turns)
      for (int q = 0; q < t.quarterTurns; ++q)
        PressMirror(t.mirror);
  // The plan's presses are the board's par, so a win now is worth three stars.
  EXPECT_EQ(Manager()->turns(), plan.measures.presses);
  WinByHand();
  EXPECT_EQ(Manager()->starsWon(), 3);
  EXPECT_EQ(Find(game::names::kWinStarsText)->GetComponent<engine::UIText>()->text, "\u2605\u2605\u2605");
  EXPECT_EQ(game::LevelProgress::Stars(index), 3);
  EXPECT_EQ(platform.platform().prefs().getInt("stars_12"), 3);
  // Again, with four presses more than par: one star, the best stays.
  game::LevelProgress::Pick(index);
  world->LoadSceneNow(game::kSceneGame);
  Step();
  // Pressing mirror 0 alone will do, since the stars go by the number of presses and WinByHand
  // needs no solved path.
  for (int i = 0; i < plan.measures.presses + 4; ++i)
    PressMirror(0);
  WinByHand();
  EXPECT_EQ(Manager()->starsWon(), 1);
  EXPECT_EQ(Find(game::names::kWinStarsText)->GetComponent<engine::UIText>()->text, "\u2605\u2606\u2606");
  EXPECT_EQ(game::LevelProgress::Stars(index), 3);
  // This is the one board won, so the total is its best, 3, and not 3 + 1 for the two wins.
  EXPECT_EQ(game::LevelProgress::TotalStars(boards.size()), 3);
  // Undo is not offered under the win panel.
  EXPECT_FALSE(UndoOffered());
  game::LevelProgress::Reset();
  EXPECT_EQ(game::LevelProgress::Stars(index), 0);
  EXPECT_EQ(game::LevelProgress::TotalStars(boards.size()), 0);
}

}  // namespace
}  // namespace gametest
