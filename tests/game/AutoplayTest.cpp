// The built-in player from a fresh data folder: ten boards won from the menu, with the level
// events the SDK reports for each, and a second run that goes on at board eleven.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/UIText.h"
#include "game/AutoPlayer.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

class Autoplay : public GameFixture {
 protected:
  // Plays from the menu until `wins` boards are won; answers the boards won, in order.
  std::vector<game::AutoPlayer::Win> Play(int wins) {
    world->setDispatcher(&platform.platform().dispatcher());
    Register(game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards"));
    world->LoadSceneNow(game::kSceneMenu);
    std::vector<game::AutoPlayer::Win> won;
    game::AutoPlayer player(*world);
    player.onWin = [&](const game::AutoPlayer::Win& w) {
      won.push_back(w);
      return static_cast<int>(won.size()) < wins;
    };
    for (long f = 0; f < 40000 && !player.stopped(); ++f) {
      player.beforeFrame();
      Step();
    }
    EXPECT_FALSE(player.failed()) << player.error();
    return won;
  }
  std::vector<std::string> ParamsOf(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& e : host->events())
      if (e.name == event)
        out.push_back(e.param);
    return out;
  }
};

TEST_F(Autoplay, TenBoardsFromAFreshStartThenTheNextRunGoesOnAtBoardEleven) {
  const auto won = Play(10);
  ASSERT_EQ(won.size(), 10u);
  for (size_t k = 0; k < won.size(); ++k) {
    EXPECT_EQ(won[k].number, static_cast<long long>(k) + 1);
    EXPECT_GE(won[k].shots, 1);
  }
  EXPECT_EQ(StoredLevel(), 10);

  // Per board k: an entry and a win report with the exact parameter strings, the level events
  // and the pacing marker of the win.
  const auto levels = ParamsOf("um_plus_game_level");
  ASSERT_GE(levels.size(), 20u);
  const auto names = host->eventNames();
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const std::string n = std::to_string(k);
    EXPECT_EQ(levels[2 * static_cast<size_t>(k)],
              "reporter,unity|game_level," + n + "|game_status,0|game_duration,0|game_user_level,0");
    const std::string& win = levels[2 * static_cast<size_t>(k) + 1];
    EXPECT_EQ(win.rfind("reporter,unity|game_level," + n + "|game_status,1|game_duration,", 0), 0u) << win;
    EXPECT_EQ(win.substr(win.size() - 18), "|game_user_level,0");
    EXPECT_EQ(std::count(names.begin(), names.end(), "level" + n + "_enter"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "level" + n + "_success"), 1);
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "iner_arrive"), 10);
  const auto arrive = ParamsOf("iner_arrive");
  ASSERT_FALSE(arrive.empty());
  EXPECT_EQ(arrive[0], "reporter,unity");

  // A second run on the same data folder starts at board eleven.
  world.reset();
  platform.restart();
  world = std::make_unique<engine::World>();
  world->setScreenSize(720, 1280);
  host->clear();
  const auto more = Play(1);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].number, 11);
  const auto again = host->eventNames();
  EXPECT_NE(std::find(again.begin(), again.end(), "level10_enter"), again.end());
}

}  // namespace
}  // namespace gametest
