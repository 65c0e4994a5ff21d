// A fresh player (a fresh data folder) from the menu through every shipped board with the
// built-in player: each board is won in order, the every-board-cleared screen comes after the
// last, and play goes on at the first board with the count going on.
#include <gtest/gtest.h>

#include "game/AutoPlayer.h"
#include "game/LevelProgress.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

class AllBoards : public GameFixture {};

TEST_F(AllBoards, AFreshPlayerWinsEveryBoardSeesTheClearedScreenAndGoesOnAtTheFirst) {
  world->setDispatcher(&platform.platform().dispatcher());
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  ASSERT_GE(boards.size(), 60u);
  Register(boards);
  world->LoadSceneNow(game::kSceneMenu);
  std::vector<game::AutoPlayer::Win> won;
  game::AutoPlayer player(*world);
  player.onWin = [&](const game::AutoPlayer::Win& w) {
    won.push_back(w);
    return won.size() < boards.size() + 1;
  };
  size_t clearedAfter = 0;  // wins when the cleared screen showed
  int clearedShown = 0;
  bool showing = false;
  for (long f = 0; f < 400000 && !player.stopped(); ++f) {
    player.beforeFrame();
    Step();
    const bool now = Find(game::names::kAllCleared) != nullptr;
    if (now && !showing) {
      ++clearedShown;
      clearedAfter = won.size();
    }
    showing = now;
  }
  ASSERT_FALSE(player.failed()) << player.error();
  ASSERT_EQ(won.size(), boards.size() + 1);
  for (size_t k = 0; k < won.size(); ++k) {
    EXPECT_EQ(won[k].number, static_cast<long long>(k) + 1);
    EXPECT_EQ(won[k].file, boards[k % boards.size()].file);
  }
  EXPECT_EQ(clearedShown, 1);
  EXPECT_EQ(clearedAfter, boards.size());
  EXPECT_EQ(StoredLevel(), static_cast<int>(boards.size()) + 1);
  EXPECT_EQ(game::LevelProgress::Reached(), static_cast<int>(boards.size()) + 1);
}

}  // namespace
}  // namespace gametest
