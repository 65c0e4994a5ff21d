// Level flow: labels, SDK level hooks, the win routine and the stored next index.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "game/BoardFrame.h"
#include "game/Player.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

// The boards hold one, two and three enemies, and nothing is stored at the start, so a fresh load
// builds a.json. StoredLevel reads -1 for an absent key.
class LevelFlow : public GameFixture {
 protected:
  void SetUp() override {
    Register({StraightBoard("a.json"), MapBoard({"E.E", "...", ".^."}, "b.json"),
              MapBoard({"EEE", "...", ".^."}, "c.json")});
  }
  // Loads the level scene and runs its first frame (start-up of the level).
  void StartGame() {
    world->LoadSceneNow(game::kSceneGame);
    Step();
  }
  // The objects stay in the scene but lose the tag the level counts by, so the win starts on the
  // next Step, not here.
  void KillAll() {
    for (auto* e : world->FindGameObjectsWithTag(game::kTagEnemy))
      KillByHand(*e);
  }
  std::string BoardFile() const { return Manager()->board()->GetComponent<game::BoardFrame>()->board.file; }
  std::string GameLabel() const {
    return Find(game::names::kLevelText)->GetComponent<engine::UIText>()->text;
  }
};

TEST_F(LevelFlow, LabelsCountFromOneInTheLevelAndShowTheStoredValueInTheMenu) {
  struct Case {
    int stored;  // -1: key absent
    std::string game;
    std::string menu;
  };
  // The level label is the stored index plus one, with an absent key as 0: 4 gives 5. The menu
  // shows the stored number itself, and 1 when there is none, so absent and 1 look alike there.
  const Case cases[] = {{-1, ": 1", ": 1"}, {1, ": 2", ": 1"}, {4, ": 5", ": 4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    if (c.stored < 0)
      platform.platform().prefs().remove(game::kPrefLevel);
    else
      platform.platform().prefs().setInt(game::kPrefLevel, c.stored);
    StartGame();
    EXPECT_EQ(GameLabel(), Text("mission") + c.game);
    world->LoadSceneNow(game::kSceneMenu);
    Step();
    EXPECT_EQ(Find(game::names::kLevelText)->GetComponent<engine::UIText>()->text, Text("mission") + c.menu);
  }
}

TEST_F(LevelFlow, FreshInstallBuildsTheFirstBoardAndReportsLevelZero) {
  StartGame();
  EXPECT_EQ(BoardFile(), "a.json");
  EXPECT_EQ(Manager()->CurrentLevel, 0);
  // Find passes over a hidden object, so the texts below are reached through the manager's own
  // pointers.
  EXPECT_FALSE(Find(game::names::kShootButton));  // hidden at start
  EXPECT_EQ(Manager()->m_shoot->text, Text("shoot"));
  EXPECT_EQ(Manager()->m_wintitle->text, Text("awesome"));
  EXPECT_EQ(Manager()->m_nextmiss->text, Text("nextmission"));
  const auto names = host->eventNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "level0_enter"), names.end());
}

TEST_F(LevelFlow, WinWaitsOneSecondThenReportsShowsThePanelAndStoresTheNextIndex) {
  StartGame();
  KillAll();
  Step();  // the per-frame count sees no enemy and starts the win routine
  ASSERT_TRUE(Manager()->GameEnd);
  EXPECT_EQ(Manager()->targets, 0);
  Step(48);  // 0.96 s later: still waiting
  EXPECT_FALSE(Manager()->GameWinUI->activeSelf());
  EXPECT_EQ(StoredLevel(), -1);
  auto names = host->eventNames();
  EXPECT_EQ(std::find(names.begin(), names.end(), "level0_success"), names.end());
  // The routine began in the single Step after the kill; 48 + 3 = 51 frames make 1.02 s, one frame
  // past the second, which leaves room for float rounding.
  Step(3);
  EXPECT_TRUE(Manager()->GameWinUI->activeSelf());
  EXPECT_EQ(StoredLevel(), 1);  // stored before any button is pressed
  names = host->eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "level0_success"), 1);
  // Later frames with no enemy start nothing more.
  Step(100);
  names = host->eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "level0_success"), 1);
  EXPECT_EQ(StoredLevel(), 1);
}

// The enemy count goes to the log when it changes, not once a frame: a long session kept only
// this line (the log rotates at 4 MB) and lost its start-up lines.
TEST_F(LevelFlow, TheEnemyCountIsLoggedOnceForEachChange) {
  auto countLines = [&] {
    const auto lines = platform.log().lines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("    Enemy") != std::string::npos; });
  };
  world->LoadSceneNow(game::kSceneGame);  // board a: one enemy
  Step(200);
  EXPECT_EQ(countLines(), 1);
  KillAll();
  Step(200);
  EXPECT_EQ(countLines(), 2);  // "1    Enemy", then "0    Enemy"
}

TEST_F(LevelFlow, LeavingDuringTheWaitReportsNothingAndStoresNothing) {
  StartGame();
  KillAll();
  Step(10);
  Manager()->Menu();
  // 1.2 s is longer than the wait, so a routine that outlived its scene would have stored 1 by
  // now.
  Step(60);
  EXPECT_EQ(world->activeScene(), game::kSceneMenu);
  EXPECT_EQ(StoredLevel(), -1);
  const auto names = host->eventNames();
  EXPECT_EQ(std::find(names.begin(), names.end(), "level0_success"), names.end());
}

TEST_F(LevelFlow, ReloadAfterAWinBuildsTheNextBoardAndBeforeAWinTheSameOne) {
  StartGame();
  Manager()->Reload();
  Step(2);
  EXPECT_EQ(BoardFile(), "a.json");
  KillAll();
  Step(60);
  ASSERT_EQ(StoredLevel(), 1);
  PressButton(game::names::kNextButton);  // bound to Reload
  // PressButton already runs one frame; with this one the reload has the same two frames as above.
  Step();
  EXPECT_EQ(BoardFile(), "b.json");
  EXPECT_EQ(GameLabel(), Text("mission") + ": 2");
}

TEST_F(LevelFlow, PastTheLastBoardPlayWrapsWhileTheLevelKeepsCounting) {
  platform.platform().prefs().setInt(game::kPrefLevel, 4);  // three boards: index 4 plays board 1
  StartGame();
  // 4 % 3 = 1 picks the second board. The label, the events and the stored value go on from the
  // unwrapped 4.
  EXPECT_EQ(BoardFile(), "b.json");
  EXPECT_EQ(Manager()->CurrentLevel, 4);
  EXPECT_EQ(GameLabel(), Text("mission") + ": 5");
  auto names = host->eventNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "level4_enter"), names.end());
  KillAll();
  Step(60);
  EXPECT_EQ(StoredLevel(), 5);
  names = host->eventNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "level4_success"), names.end());
}

TEST_F(LevelFlow, AWinAtTheLargestStoredLevelKeepsItThere) {
  platform.platform().prefs().setInt(game::kPrefLevel, INT32_MAX);
  StartGame();
  // 2147483647 + 1 does not fit in 32 bits signed, so the label has to be worked out in a wider
  // type, while the store stays at the limit instead of wrapping to a negative level.
  EXPECT_EQ(GameLabel(), Text("mission") + ": 2147483648");
  KillAll();
  Step(60);
  EXPECT_EQ(StoredLevel(), INT32_MAX);
}

TEST(BoardIndex, WrapsAndNeverLeavesTheList) {
  EXPECT_EQ(game::GameManager::BoardIndexFor(0, 3), 0u);
  EXPECT_EQ(game::GameManager::BoardIndexFor(3, 3), 0u);
  EXPECT_EQ(game::GameManager::BoardIndexFor(7, 3), 1u);
  // The C++ remainder of -1 by 3 is -1, so the result needs lifting by 3 to give 2.
  EXPECT_EQ(game::GameManager::BoardIndexFor(-1, 3), 2u);  // a damaged store never indexes out
  // An empty list must not reach the remainder, which would divide by zero. The 0 returned is no
  // valid index there, so a caller has to check for emptiness itself.
  EXPECT_EQ(game::GameManager::BoardIndexFor(5, 0), 0u);
}

TEST_F(LevelFlow, ASecondLevelManagerDestroysItsOwnObject) {
  StartGame();
  game::GameManager* first = Manager();
  engine::GameObject* extra = world->CreateObject("Second");
  extra->AddComponent<game::GameManager>();
  // Marked inside AddComponent, before a frame runs; the object leaves the world by the end of the
  // next Step, so extra is not touched after it.
  EXPECT_TRUE(extra->destroyed());
  Step();
  EXPECT_EQ(Manager(), first);
  EXPECT_FALSE(Find("Second"));
}

TEST_F(LevelFlow, AfterReloadTheNewSceneManagerIsTheInstance) {
  StartGame();
  // A handle turns false when its component goes, where a raw pointer would dangle. The incoming
  // manager must not take the outgoing one for a rival and destroy itself, as happens in the test
  // above.
  auto first = Manager()->handle<game::GameManager>();
  Manager()->Reload();
  Step(2);
  ASSERT_TRUE(Manager());
  EXPECT_FALSE(first);  // the earlier one went with its scene
  EXPECT_EQ(Manager()->gameObject().GetComponent<game::GameManager>(), Manager());
  EXPECT_EQ(&Manager()->world(), world.get());
}

TEST_F(LevelFlow, EachShootMakesAFurtherBullet) {
  StartGame();
  Manager()->Shoot();
  // No frame runs between the shots, so Shoot has to create its bullet at once.
  Manager()->Shoot();
  int bullets = 0;
  for (auto* o : world->objects())
    if (o->name() == "Bullet")
      ++bullets;
  EXPECT_EQ(bullets, 2);
}

TEST_F(LevelFlow, ABoardWithoutEnemiesIsWonInTheFirstFrame) {
  world->RegisterScene("Empty", [](engine::World& w) { game::BuildGameScene(w, {}); });
  world->LoadSceneNow("Empty");
  Step();
  EXPECT_TRUE(Manager()->GameEnd);
  Step(51);
  EXPECT_EQ(StoredLevel(), 1);
}

TEST_F(LevelFlow, TheWinPanelGrowsInOverAShadeThatCoversTheWholeScreenThroughout) {
  StartGame();
  KillAll();
  // Stops on the frame the panel appears, so the loop below sees the pop-in from its start.
  for (int i = 0; i < 120 && !Find(game::names::kWinPanel); ++i)
    Step();
  ASSERT_TRUE(Find(game::names::kWinPanel));
  auto* panel = Find(game::names::kWinPanel)->GetComponent<engine::UIPanel>();
  auto* shade = Find(std::string(game::names::kWinPanel) + "Dim")->GetComponent<engine::UIPanel>();
  ASSERT_TRUE(panel && shade);
  auto whole = [](const engine::Rect& r) { return r.x == 0 && r.y == 0 && r.w == 1 && r.h == 1; };
  float smallest = 1;
  for (int i = 0; i < 30; ++i) {
    Step();
    smallest = std::min(smallest, panel->rect.w);
    EXPECT_TRUE(whole(shade->rect)) << "frame " << i << " of the pop-in";
  }
  // The smallest width seen has to be below the final 0.84; a panel shown at full size from the
  // start would fail.
  EXPECT_LT(smallest, 0.8f) << "the panel itself grows in";
  EXPECT_NEAR(panel->rect.w, 0.84f, 1e-4f);
}

TEST_F(LevelFlow, WhileTheWinPanelShowsRetryCannotBePressedAndThePanelHoldsPresses) {
  StartGame();
  KillAll();
  Step(60);
  ASSERT_TRUE(Find(game::names::kWinPanel));
  PressButton(game::names::kRestartButton);
  // A press on the panel's body (left of its buttons) reaches nothing beneath.
  PressAt({0.12f * 720, 0.5f * 1280, 0});
  Step(2);
  EXPECT_TRUE(Find(game::names::kWinPanel)) << "no reload";
  EXPECT_EQ(StoredLevel(), 1);
  // With 1 stored, a reload would have built b.json, so a.json still standing proves that the
  // press on Retry was held.
  EXPECT_EQ(BoardFile(), "a.json");
  PressButton(game::names::kNextButton);
  Step();
  EXPECT_EQ(BoardFile(), "b.json");
}

}  // namespace
}  // namespace gametest
