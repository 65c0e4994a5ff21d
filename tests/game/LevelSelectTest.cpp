// The level select (boards reached, won or not, picked by press or by arrows and Enter, progress
// kept), the screen after the last board, and hints through the rewarded video.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "adclients/AdMobClient.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"
#include "engine/LineRenderer.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "game/BoardFrame.h"
#include "game/BoardPrefab.h"
#include "game/FirstBoardGuide.h"
#include "game/HintButton.h"
#include "game/HintMarker.h"
#include "game/LevelProgress.h"
#include "game/LevelSelect.h"
#include "game/MenuManager.h"
#include "game/PlayerSettings.h"
#include "game/Solver.h"
#include "game/TextWrap.h"
#include "sdk/KEMBManager.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/game/GameFixture.h"
#include "tests/support/GamePrinters.h"

namespace gametest {
namespace {

// Twenty boards of one enemy straight ahead, each with its own name.
std::vector<game::Board> NamedBoards(int n) {
  std::vector<game::Board> out;
  for (int i = 0; i < n; ++i) {
    game::Board b = StraightBoard("b" + std::to_string(i) + ".json");
    b.title = "Board " + std::to_string(i + 1);
    out.push_back(b);
  }
  return out;
}

class LevelSelectFlow : public GameFixture {
 protected:
  game::LevelSelect* Select() { return world->FindObjectOfType<game::LevelSelect>(); }
  void OpenFromMenu() {
    world->LoadSceneNow(game::kSceneMenu);
    Step(2);
    PressButton(game::names::kLevelsButton);
    Step();
  }
  std::string EntryText(int slot) {
    return Find(game::names::LevelEntry(slot) + "Text")->GetComponent<engine::UIText>()->text;
  }
  std::string MarkText(int slot) {
    return Find(game::names::LevelEntry(slot) + "Mark")->GetComponent<engine::UIText>()->text;
  }
  int Reached() { return platform.platform().prefs().getInt(game::kPrefLevelReached).value_or(-1); }
  void Key(engine::KeyCode k) {
    world->input().setKey(k, true);
    Step();
    world->input().setKey(k, false);
    Step();
  }
  // Wins the board in play (the enemy taken out by hand) and waits for the win panel.
  void WinBoard() {
    for (auto* e : world->FindGameObjectsWithTag(game::kTagEnemy))
      KillByHand(*e);
    Step(60);
    ASSERT_TRUE(Find(game::names::kWinPanel)) << "no win panel";
  }
};

TEST_F(LevelSelectFlow, ListsTheBoardsReachedWithWhetherEachWasWon) {
  Register(NamedBoards(20));
  struct Case {
    int stored;  // "Level" as stored (absent when negative)
    size_t listed;
    size_t won;
    size_t selected;  // the board Start plays: the stored level modulo the boards
  };
  const Case cases[] = {{-1, 1, 0, 0},   {5, 6, 5, 5},    {19, 20, 19, 19},
                        {20, 20, 20, 0}, {47, 20, 20, 7}, {600, 20, 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    if (c.stored >= 0)
      platform.platform().prefs().setInt(game::kPrefLevel, c.stored);
    OpenFromMenu();
    game::LevelSelect* select = Select();
    ASSERT_TRUE(select && select->isOpen());
    EXPECT_EQ(select->listed(), c.listed);
    // The board Start plays is selected, on its page; the entries of that page say won or not.
    EXPECT_EQ(select->selected(), c.selected);
    const size_t first = static_cast<size_t>(select->page()) * game::LevelSelect::kPerPage;
    for (int slot = 0; slot < game::LevelSelect::kPerPage; ++slot) {
      const size_t index = first + static_cast<size_t>(slot);
      engine::GameObject* entry = Find(game::names::LevelEntry(slot));
      ASSERT_EQ(entry != nullptr, index < c.listed) << slot;
      if (!entry)
        continue;
      EXPECT_EQ(EntryText(slot), std::to_string(index + 1) + "  Board " + std::to_string(index + 1));
      EXPECT_EQ(MarkText(slot), Text(index < c.won ? "won" : "notwon")) << index;
    }
  }
}

TEST_F(LevelSelectFlow, EachEntrysNameAndMarkFitTheTileWithAGapAndAMarginInBothLanguages) {
  std::vector<game::Board> boards = NamedBoards(12);
  for (game::Board& b : boards) {
    b.title = "Tessellate Interference " + b.title;
    b.titleZh = "镶嵌与干涉的长名字";
  }
  Register(boards);
  platform.platform().prefs().setInt(game::kPrefLevel, 6);
  for (const char* language : {"en", "zh"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(game::PlayerSettings::setLanguage(language));
    OpenFromMenu();
    game::LevelSelect* select = Select();
    select->bestStars = [](size_t i) { return i < 3 ? 3 : 0; };  // stars, then won / not won tags
    select->Refresh();
    const auto widthOf = [](const engine::UIText& t) {
      return game::TextWrap::Width(t.text) * t.fontSize / game::TextWrap::kCanvasAspect;
    };
    for (int slot = 0; slot < static_cast<int>(select->listed()); ++slot) {
      SCOPED_TRACE(slot);
      const engine::Rect tile = Find(game::names::LevelEntry(slot))->GetComponent<engine::UIButton>()->rect;
      const auto* name = Find(game::names::LevelEntry(slot) + "Text")->GetComponent<engine::UIText>();
      const auto* mark = Find(game::names::LevelEntry(slot) + "Mark")->GetComponent<engine::UIText>();
      EXPECT_LE(widthOf(*name), name->rect.w + 1e-5f);
      EXPECT_LE(widthOf(*mark), mark->rect.w + 1e-5f);
      EXPECT_EQ(mark->align, engine::TextAlign::Right);
      EXPECT_GE(mark->rect.x - (name->rect.x + name->rect.w), 0.01f) << "gap between name and mark";
      EXPECT_GE(tile.x + tile.w - (mark->rect.x + mark->rect.w), 0.01f) << "margin to the tile's edge";
      // The selected tile is light (yellow): its mark is dark on it.
      if (static_cast<size_t>(slot) == select->selected()) {
        EXPECT_LT(mark->color.r + mark->color.g + mark->color.b, 1.0f);
      }
    }
  }
  ASSERT_TRUE(game::PlayerSettings::setLanguage("en"));
}

TEST_F(LevelSelectFlow, EntriesShowTheBestStarsAndTheMenuTheirTotal) {
  Register(NamedBoards(4));
  platform.platform().prefs().setInt(game::kPrefLevel, 3);
  OpenFromMenu();
  const int best[] = {3, 0, 1, 0};  // board 2 won before stars were counted; board 4 not won
  game::LevelSelect* select = Select();
  select->bestStars = [&best](size_t i) { return i < 4 ? best[i] : 0; };
  select->Refresh();
  EXPECT_EQ(MarkText(0), "★★★");
  EXPECT_EQ(MarkText(1), Text("won"));
  EXPECT_EQ(MarkText(2), "★☆☆");
  EXPECT_EQ(MarkText(3), Text("notwon"));

  auto* menu = world->FindObjectOfType<game::MenuManager>();
  menu->starsTotal = [] { return 0; };
  menu->starsMax = 12;
  menu->Relabel();
  EXPECT_EQ(menu->starsText->text, "") << "no line before the first star";
  menu->starsTotal = [&best] { return best[0] + best[1] + best[2] + best[3]; };
  menu->Relabel();
  EXPECT_EQ(menu->starsText->text, Text("stars") + ": ★ 4 / 12");
}

TEST_F(LevelSelectFlow, TheStoredBestStarsShowInTheListAndTheirTotalInTheMenu) {
  Register(NamedBoards(5));
  platform.platform().prefs().setInt(game::kPrefLevel, 4);
  game::LevelProgress::NoteStars(0, 2);
  game::LevelProgress::NoteStars(0, 3);
  game::LevelProgress::NoteStars(2, 1);
  OpenFromMenu();
  EXPECT_EQ(MarkText(0), "★★★");
  EXPECT_EQ(MarkText(1), Text("won"));
  EXPECT_EQ(MarkText(2), "★☆☆");
  EXPECT_EQ(MarkText(4), Text("notwon"));
  auto* menu = world->FindObjectOfType<game::MenuManager>();
  EXPECT_EQ(menu->starsText->text, Text("stars") + ": ★ 4 / 15");
}

TEST_F(LevelSelectFlow, PickingAnEarlierBoardPlaysItAndKeepsTheFurthestReached) {
  Register(NamedBoards(20));
  platform.platform().prefs().setInt(game::kPrefLevel, 7);
  OpenFromMenu();
  PressButton(game::names::LevelEntry(2));  // board 3
  Step(2);
  ASSERT_EQ(world->activeScene(), game::kSceneGame);
  ASSERT_TRUE(Manager());
  EXPECT_EQ(Manager()->CurrentLevel, 2);
  EXPECT_EQ(Find(game::names::kLevelText)->GetComponent<engine::UIText>()->text, Text("mission") + ": 3");
  WinBoard();
  EXPECT_EQ(StoredLevel(), 3);
  EXPECT_EQ(Reached(), 7);
  // Back in the menu the label shows the stored level (the board to play next) and Start plays
  // it; the level select still lists every board reached, the eighth not yet won.
  PressButton(game::names::kWinMenuButton);
  Step(2);
  EXPECT_EQ(Find(game::names::kLevelText)->GetComponent<engine::UIText>()->text, Text("mission") + ": 3");
  PressButton(game::names::kLevelsButton);
  Step();
  EXPECT_EQ(Select()->listed(), 8u);
  EXPECT_EQ(MarkText(7), Text("notwon"));
  EXPECT_EQ(MarkText(6), Text("won"));
  PressButton(game::names::kLevelCloseButton);
  Step();
  EXPECT_FALSE(Find(game::names::kLevelSelect));
  PressButton(game::names::kStartButton);
  Step(2);
  EXPECT_EQ(Manager()->CurrentLevel, 3);
  // Winning on from there up to the furthest board and past it moves the furthest on.
  for (int k = 3; k < 9; ++k) {
    WinBoard();
    PressButton(game::names::kNextButton);
    Step(2);
  }
  EXPECT_EQ(StoredLevel(), 9);
  EXPECT_EQ(Reached(), 9);
}

TEST_F(LevelSelectFlow, ArrowsMoveTheSelectionAlongRowsAndPagesAndEnterPlaysIt) {
  Register(NamedBoards(20));
  platform.platform().prefs().setInt(game::kPrefLevel, 19);
  OpenFromMenu();
  game::LevelSelect* select = Select();
  ASSERT_EQ(select->selected(), 19u);
  EXPECT_EQ(select->page(), 1);
  struct Move {
    engine::KeyCode key;
    size_t selected;
  };
  // Entries run row by row, two to a row: Left and Right move by one, Up and Down by a row.
  const Move steps[] = {
      {engine::KeyCode::Down, 19},                                 // the last board: no further
      {engine::KeyCode::Up, 17},    {engine::KeyCode::Left, 16},   // a row up, then its left entry
      {engine::KeyCode::Right, 17}, {engine::KeyCode::Right, 18},  // on into the next row
      {engine::KeyCode::Up, 16},    {engine::KeyCode::Up, 14},
      {engine::KeyCode::Up, 12},    {engine::KeyCode::Up, 10},     // onto the first page
      {engine::KeyCode::Right, 11}, {engine::KeyCode::Right, 12},  // and back onto the second
  };
  for (const Move& s : steps) {
    Key(s.key);
    EXPECT_EQ(select->selected(), s.selected);
    EXPECT_EQ(select->page(), static_cast<int>(s.selected) / game::LevelSelect::kPerPage);
  }
  // The page buttons keep the place on the page; Previous is off on the first page.
  PressButton(game::names::kLevelPrevButton);
  EXPECT_EQ(select->selected(), 0u);
  EXPECT_FALSE(Find(game::names::kLevelPrevButton)->GetComponent<engine::UIButton>()->interactable);
  Key(engine::KeyCode::Up);
  Key(engine::KeyCode::Left);
  EXPECT_EQ(select->selected(), 0u) << "clamped at the first board";
  Key(engine::KeyCode::Down);
  Key(engine::KeyCode::Return);
  Step(2);
  ASSERT_EQ(world->activeScene(), game::kSceneGame);
  EXPECT_EQ(Manager()->CurrentLevel, 2);
  EXPECT_EQ(Reached(), 19);
}

TEST_F(LevelSelectFlow, TheBackKeyClosesTheListFirstAndQuitsOnlyWhenPressedAgain) {
  Register(NamedBoards(3));
  OpenFromMenu();
  world->input().setKey(engine::KeyCode::Escape, true);
  Step(3);  // held: closes the list, does not go on to quit
  EXPECT_FALSE(Find(game::names::kLevelSelect));
  EXPECT_FALSE(world->quitRequested());
  world->input().setKey(engine::KeyCode::Escape, false);
  Step();
  world->input().setKey(engine::KeyCode::Escape, true);
  Step();
  EXPECT_TRUE(world->quitRequested());
}

TEST_F(LevelSelectFlow, AfterTheLastBoardAScreenSaysEveryBoardIsClearedThenPlayGoesOnAtTheFirst) {
  Register(NamedBoards(3));
  platform.platform().prefs().setInt(game::kPrefLevel, 1);
  world->LoadSceneNow(game::kSceneGame);
  Step();
  WinBoard();  // board 2: straight on
  PressButton(game::names::kNextButton);
  Step(2);
  EXPECT_FALSE(Find(game::names::kAllCleared));
  WinBoard();  // board 3, the last
  EXPECT_EQ(StoredLevel(), 3);
  PressButton(game::names::kNextButton);
  Step();
  ASSERT_TRUE(Find(game::names::kAllCleared));
  EXPECT_FALSE(Find(game::names::kWinPanel));
  EXPECT_EQ(world->activeScene(), game::kSceneGame);
  PressButton(game::names::kPlayOnButton);
  Step(2);
  // Board 1 again; the count goes on (design: the stored level keeps counting).
  EXPECT_EQ(Manager()->CurrentLevel, 3);
  EXPECT_EQ(Find(game::names::kLevelText)->GetComponent<engine::UIText>()->text, Text("mission") + ": 4");
  EXPECT_EQ(Manager()->board()->GetComponent<game::BoardFrame>()->board.file, "b0.json");
  EXPECT_FALSE(Find(game::names::kAllCleared));
}

// Hints: the SDK started from the menu, the simulated networks answering on the frame clock.
class Hints : public GameFixture {
 protected:
  // The fixture's fresh SDK runtime, its networks answering on the frame clock.
  void SetUp() override {
    auto& sim = engine::adclients::AdSimulator::instance();
    engine::adclients::AdSimSettings s;
    s.fillRate = 1;
    s.latencySeconds = 0.1;
    s.showSeconds = 1.0;
    engine::adclients::AdSimulator::configure(s);
    sim.setMode(engine::adclients::AdSimMode::Threaded);
    sim.setFrameTime(0);
    world->setDispatcher(&platform.platform().dispatcher());
  }
  void TearDown() override { world.reset(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world->Step(kFrame);
      engine::adclients::AdSimulator::instance().setFrameTime(world->time().time);
    }
  }
  // Steps frames until `done` holds: the simulated networks and the solver answer from their own
  // threads, so the wait is for their work, bounded in wall time rather than in frames.
  template <class Done>
  bool FramesUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // poll, leaving the workers the core
    }
    return true;
  }
  // Menu (the SDK starts and loads the rewarded placement), then the board; with `loaded`, waits
  // for the rewarded video to be loaded.
  void StartBoard(const game::Board& board, bool loaded = true) {
    Register({board});
    world->LoadSceneNow(game::kSceneMenu);
    Frames(30);
    PressButton(game::names::kStartButton);
    Frames(30);
    ASSERT_TRUE(Manager());
    if (loaded) {
      ASSERT_TRUE(FramesUntil([] { return Kemb::KEMBManager::isLoadAdvertment("gethint_rv"); }))
          << "the rewarded video never loaded";
    }
  }
  bool VideoShowing() {
    const auto showing = engine::adclients::AdSimulator::instance().showing();
    return std::any_of(showing.begin(), showing.end(), [](const auto& a) { return a.type != "Banner"; });
  }
  game::HintButton* Hint() { return Find(game::names::kHintButton)->GetComponent<game::HintButton>(); }
  std::string HintLabel() {
    return Find(game::names::kHintButton + std::string("Text"))->GetComponent<engine::UIText>()->text;
  }
  game::HintMarker* Marker() { return Find(game::names::kHintMarker)->GetComponent<game::HintMarker>(); }
  // Waits until the hint settles: the video over and the solver's answer in.
  void Settle() {
    ASSERT_TRUE(FramesUntil([this] {
      return Hint()->state() != game::HintButton::State::Watching &&
             Hint()->state() != game::HintButton::State::Solving;
    })) << "the hint never settled";
  }
};

TEST_F(Hints, AWatchedVideoMarksTheMirrorTheSolverNamesForTheMirrorsAsTheyStand) {
  // Board 13 of the shipped set: several mirrors; one turned by hand first, so the hint must
  // come from the mirrors as they stand, not as loaded.
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  const game::Board& board = boards[12];
  StartBoard(board);
  ASSERT_TRUE(Kemb::KEMBManager::isLoadAdvertment("gethint_rv"));
  engine::GameObject* first = Find(game::BoardPrefab::MirrorName(0));
  PressWorld(game::BoardPrefab::TapPoint(*first));
  Frames(40);
  const std::optional<game::BoardState> now = Hint()->CurrentState();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->facing[0], (static_cast<int>(board.mirrors[0].facing) + 1) % 4);
  const std::optional<int> expected = game::Solver::NextPress(board, *now, {});
  ASSERT_TRUE(expected);

  PressButton(game::names::kHintButton);
  EXPECT_EQ(Hint()->state(), game::HintButton::State::Watching);
  EXPECT_EQ(HintLabel(), Text("hintwatching"));
  Frames(1);
  EXPECT_FALSE(Find(game::names::kHintButton)->GetComponent<engine::UIButton>()->interactable)
      << "offered while its video plays";
  Settle();
  ASSERT_EQ(Hint()->state(), game::HintButton::State::Hinted);
  EXPECT_EQ(Hint()->hintedMirror(), expected);
  EXPECT_EQ(Marker()->marked(), *expected);
  EXPECT_EQ(HintLabel(), Text("hintshown"));
  // The outline runs round that mirror's cell, and pulses.
  const auto* line = Find(game::names::kHintMarker)->GetComponent<engine::LineRenderer>();
  ASSERT_EQ(line->positionCount(), 5);
  const engine::Vec3 centre = Find(game::BoardPrefab::MirrorName(*expected))->transform().position();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(std::fabs(line->GetPosition(i).x - centre.x), 0.47f, 1e-3f);
    EXPECT_NEAR(std::fabs(line->GetPosition(i).z - centre.z), 0.47f, 1e-3f);
  }
  const float width = line->width;
  Frames(10);
  EXPECT_NE(line->width, width);
  // Analytics saw the rewarded video as usual: shown, rewarded, closed.
  std::vector<std::string> kinds;
  for (const auto& e : host->events())
    if (e.name && e.name->find("-RewardVideo") != std::string::npos)
      for (const char* k : {"onAdShow", "onAdRewarded", "onAdClosed"})
        if (e.param.find(std::string("event-name,") + k) != std::string::npos)
          kinds.push_back(k);
  for (const char* k : {"onAdShow", "onAdRewarded", "onAdClosed"})
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;
  // Pressing the marked mirror takes the hint.
  PressWorld(game::BoardPrefab::TapPoint(*Find(game::BoardPrefab::MirrorName(*expected))));
  Frames(2);
  EXPECT_EQ(Marker()->marked(), -1);
  EXPECT_EQ(line->positionCount(), 0);
  EXPECT_EQ(Hint()->state(), game::HintButton::State::Ready);
  EXPECT_EQ(HintLabel(), Text("hint"));
}

TEST_F(Hints, AVideoClosedEarlyGivesNoHint) {
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  StartBoard(boards[12]);
  PressButton(game::names::kHintButton);
  ASSERT_TRUE(FramesUntil([this] { return VideoShowing(); })) << "the video never opened";
  auto& sim = engine::adclients::AdSimulator::instance();
  const auto showing = sim.showing();
  auto video = std::find_if(showing.begin(), showing.end(), [](const auto& a) { return a.type != "Banner"; });
  ASSERT_NE(video, showing.end());
  EXPECT_TRUE(sim.closeShown(video->token));
  ASSERT_TRUE(FramesUntil([this] { return Hint()->state() != game::HintButton::State::Watching; }));
  EXPECT_EQ(Hint()->state(), game::HintButton::State::NoHint);
  EXPECT_EQ(Hint()->hintedMirror(), std::nullopt);
  EXPECT_EQ(Marker()->marked(), -1);
  EXPECT_EQ(HintLabel(), Text("hintnone"));
  // The message stays a while, then the button offers a hint again.
  Frames(static_cast<int>(game::HintButton::kMessageSeconds / kFrame) + 2);
  EXPECT_EQ(Hint()->state(), game::HintButton::State::Ready);
  EXPECT_EQ(HintLabel(), Text("hint"));
}

TEST_F(Hints, WithoutALoadedVideoTheButtonSaysSoAndAsksForOne) {
  engine::adclients::AdSimulator::setFillRate(0);
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  StartBoard(boards[12], false);
  ASSERT_FALSE(Kemb::KEMBManager::isLoadAdvertment("gethint_rv"));
  const size_t loadsBefore = platform.log().count("load called");
  PressButton(game::names::kHintButton);
  EXPECT_EQ(Hint()->state(), game::HintButton::State::Loading);
  EXPECT_EQ(HintLabel(), Text("hintnovideo"));
  // The placement was asked to load (its units log each load they hear).
  EXPECT_GT(platform.log().count("load called"), loadsBefore);
  EXPECT_FALSE(Find(game::names::kHintMarker)->GetComponent<game::HintMarker>()->marked() >= 0);
}

TEST_F(Hints, UnderTheWinPanelOrWithTheShootButtonUpNoVideoIsSpent) {
  StartBoard(StraightBoard());
  // The line rests on the enemy straight ahead: the shoot button comes up, and Hint says to
  // shoot without a video.
  ASSERT_TRUE(FramesUntil([this] { return Manager()->ShootBtn->activeSelf(); }));
  PressButton(game::names::kHintButton);
  EXPECT_EQ(HintLabel(), Text("hintaimed"));
  EXPECT_FALSE(VideoShowing());
  EXPECT_TRUE(Kemb::KEMBManager::isLoadAdvertment("gethint_rv")) << "the video was spent";
  // Won: the button is not offered and a press does nothing.
  for (auto* e : world->FindGameObjectsWithTag(game::kTagEnemy))
    KillByHand(*e);
  Frames(60);
  ASSERT_TRUE(Find(game::names::kWinPanel) && Find(game::names::kWinPanel)->activeSelf());
  EXPECT_FALSE(Find(game::names::kHintButton)->GetComponent<engine::UIButton>()->interactable);
  Hint()->Press();
  Frames(5);
  EXPECT_NE(Hint()->state(), game::HintButton::State::Watching);
  EXPECT_FALSE(VideoShowing());
  EXPECT_EQ(Marker()->marked(), -1);
}

// A board whose search spends its whole budget (about 30 s in a debug build): 48 mirrors, eight
// enemies.
game::Board HeavyBoard() {
  return MapBoard(
      {"7.7.L.J.FEL.", "EF.L.7.J.F.J", "L.F.L.F.J.7.", ".F.J.FEL.F.J", "F.F.L.L.F.F.", ".F.F.7.7.F.E",
       "F.F.J.7.L.7.", ".J.F.F.7EL.7", "7.L.7.L.7.7.", ".7.E.7.F.J.J", "F.L.7.L.7.J.", "EL.J.7.J.L.J",
       "L.F.F.L.F.E.", ".7.7.7.J.L.7", "7.L.J.L.F.7.", "......^....."},
      "heavy.json", 20, 400);
}

TEST(HintSearch, AStopFlagEndsTheSearchAtItsNextStepUnsolved) {
  const game::Board board = HeavyBoard();
  std::atomic<bool> stop{true};
  game::Solver::Options options;
  options.cancel = &stop;
  const game::SolveResult early = game::Solver::Search(board, game::BoardState::Initial(board), options);
  EXPECT_TRUE(early.cancelled);
  EXPECT_FALSE(early.solved);
  EXPECT_LE(early.traces, 1);
  EXPECT_NE(early.error.find("cancelled"), std::string::npos) << early.error;
  // Set from another thread while the search runs: it stops, well short of its budget.
  stop = false;
  game::SolveResult late;
  std::thread worker([&] { late = game::Solver::Search(board, game::BoardState::Initial(board), options); });
  stop = true;
  worker.join();
  EXPECT_TRUE(late.cancelled);
  EXPECT_LT(late.traces, options.maxTraces);
}

TEST_F(Hints, LeavingTheBoardWhileTheHintThinksStopsTheSearch) {
  // The first board's guide (which looks for its press on the main thread) was seen already.
  platform.platform().prefs().setInt(game::FirstBoardGuide::kPrefGuideDone, 1);
  StartBoard(HeavyBoard());
  PressButton(game::names::kHintButton);
  ASSERT_TRUE(FramesUntil([this] { return Hint()->state() == game::HintButton::State::Solving; }));
  Frames(2);  // the search starts on its worker once no mirror turns
  ASSERT_EQ(Hint()->state(), game::HintButton::State::Solving);
  // The menu replaces the board and its button, which stops the search instead of waiting out its
  // budget (before, this load took the search's whole run).
  world->LoadSceneNow(game::kSceneMenu);
  Frames(2);
  EXPECT_EQ(world->activeScene(), game::kSceneMenu);
  EXPECT_EQ(Manager(), nullptr);
}

}  // namespace
}  // namespace gametest
