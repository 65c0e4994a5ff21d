// The title screen: texts, buttons, back key, share, and the random material pick.
#include <gtest/gtest.h>

#include <set>

#include "engine/MeshRenderer.h"
#include "engine/UIText.h"
#include "game/MaterialChanger.h"
#include "game/MenuManager.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

class Menu : public GameFixture {
 protected:
  void SetUp() override {
    Register({StraightBoard()});
    world->LoadSceneNow(game::kSceneMenu);
    Step();
    menu = world->FindObjectOfType<game::MenuManager>();
  }
  game::MenuManager* menu = nullptr;
};

TEST_F(Menu, ShowsTheLocalizedTextsAndTheSdkBootObject) {
  EXPECT_EQ(menu->m_title->text, Text("apptitle"));
  EXPECT_EQ(menu->m_subTitle->text, Text("appsubtitle"));
  EXPECT_EQ(menu->m_start->text, Text("start"));
  EXPECT_EQ(menu->CurrentLevel, 1);
  EXPECT_TRUE(Find("Adcontrol"));
}

TEST_F(Menu, StartAndRestartBothLoadTheLevelScene) {
  for (int restart = 0; restart < 2; ++restart) {
    world->LoadSceneNow(game::kSceneMenu);
    Step();
    menu = world->FindObjectOfType<game::MenuManager>();
    if (restart)
      menu->Restart();
    else
      menu->LoadLevel();
    Step();
    EXPECT_EQ(world->activeScene(), game::kSceneGame);
  }
  world->LoadSceneNow(game::kSceneMenu);
  Step();
  PressButton(game::names::kStartButton);
  Step();
  EXPECT_EQ(world->activeScene(), game::kSceneGame);
}

TEST_F(Menu, RateAndMoreGamesOpenTheAddressesOfTheSettings) {
  PressButton(game::names::kRateUsButton);
  PressButton(game::names::kMoreGamesButton);
  const auto& opened = platform.platform().app().openedUrls();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], platform.platform().settings().get("rate_us_url"));
  EXPECT_EQ(opened[1], platform.platform().settings().get("more_games_url"));
}

TEST_F(Menu, ShareWaitsForTheEndOfTheFrameThenSharesSubjectAndText) {
  auto& sheet = platform.platform().share();
  const int before = sheet.shareCount();
  menu->ShareClick();
  EXPECT_EQ(sheet.shareCount(), before);
  Step();
  EXPECT_EQ(sheet.shareCount(), before + 1);
  EXPECT_EQ(sheet.lastSubject(), platform.platform().settings().get("share_subject"));
  EXPECT_EQ(sheet.lastText(), platform.platform().settings().get("share_text"));
}

TEST_F(Menu, HoldingBackEndsTheAppInTheFirstFrame) {
  world->input().setKey(engine::KeyCode::Escape, true);
  Step();
  EXPECT_TRUE(world->quitRequested());
  EXPECT_TRUE(platform.platform().app().quitRequested());
}

TEST(MaterialPick, PicksFromTheListAndLeavesAnEmptyListAlone) {
  const std::vector<engine::Material> three = {{"a", {}}, {"b", {}}, {"c", {}}};
  std::set<int> picked;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    engine::World w;
    w.random().seed(seed);
    auto* o = w.CreateObject("Deco");
    auto* mesh = o->AddComponent<engine::MeshRenderer>();
    auto* changer = o->AddComponent<game::MaterialChanger>();
    changer->build = three;
    w.Step(0.02f);
    ASSERT_GE(changer->rand, 0);
    ASSERT_LT(changer->rand, 3);
    EXPECT_EQ(mesh->material, three[static_cast<size_t>(changer->rand)]);
    picked.insert(changer->rand);
  }
  EXPECT_EQ(picked.size(), 3u);

  engine::World w;
  auto* o = w.CreateObject("Deco");
  auto* mesh = o->AddComponent<engine::MeshRenderer>();
  mesh->material = {"own", {}};
  o->AddComponent<game::MaterialChanger>()->build = {{"only", {}}};
  auto* empty = w.CreateObject("Bare");
  auto* bareMesh = empty->AddComponent<engine::MeshRenderer>();
  bareMesh->material = {"own", {}};
  empty->AddComponent<game::MaterialChanger>();
  w.Step(0.02f);
  EXPECT_EQ(mesh->material.name, "only");
  EXPECT_EQ(bareMesh->material.name, "own");
}

}  // namespace
}  // namespace gametest
