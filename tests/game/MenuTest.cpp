// The title screen: texts, buttons, back key, share, and the random material pick.
#include <gtest/gtest.h>

#include <set>

#include "engine/MeshRenderer.h"
#include "engine/UIText.h"
#include "game/MaterialChanger.h"
#include "game/MenuManager.h"
#include "game/Toast.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

// Each test begins on the menu scene, with a single board registered and one frame already
// stepped, so the scene's objects have run once before the first check.
class Menu : public GameFixture {
 protected:
  void SetUp() override {
    Register({StraightBoard()});
    world->LoadSceneNow(game::kSceneMenu);
    Step();
    menu = world->FindObjectOfType<game::MenuManager>();
  }
  // Points into the scene that SetUp loaded. A test that loads the menu again has to look it up
  // again before using it, as the start and restart test does.
  game::MenuManager* menu = nullptr;
};

TEST_F(Menu, ShowsTheLocalizedTextsAndTheSdkBootObject) {
  EXPECT_EQ(menu->m_title->text, Text("apptitle"));
  EXPECT_EQ(menu->m_subTitle->text, Text("appsubtitle"));
  EXPECT_EQ(menu->m_start->text, Text("start"));
  // The test stores no level beforehand, so this is the number the menu starts from.
  EXPECT_EQ(menu->CurrentLevel, 1);
  EXPECT_TRUE(Find("Adcontrol"));
}

TEST_F(Menu, StartAndRestartBothLoadTheLevelScene) {
  // Pass 0 goes through LoadLevel and pass 1 through Restart. Each pass ends in the level scene,
  // so the menu is loaded and looked up afresh before the next call.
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
  // The third way in is the button itself, which also proves that its press is wired to the level
  // load.
  world->LoadSceneNow(game::kSceneMenu);
  Step();
  PressButton(game::names::kStartButton);
  Step();
  EXPECT_EQ(world->activeScene(), game::kSceneGame);
}

TEST_F(Menu, RateAndMoreGamesOpenTheAddressesOfTheSettingsAndShowThemInAToast) {
  EXPECT_FALSE(Find(game::names::kToast)) << "the toast starts hidden";
  PressButton(game::names::kRateUsButton);
  const std::string rate = platform.platform().settings().get("rate_us_url");
  ASSERT_TRUE(Find(game::names::kToast));
  EXPECT_EQ(Find(game::names::kToast)->GetComponent<game::Toast>()->shown(), rate);
  PressButton(game::names::kMoreGamesButton);
  // Addresses are kept in the order they were opened: the rating page first, then the page for
  // more games.
  const auto& opened = platform.platform().app().openedUrls();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], rate);
  EXPECT_EQ(opened[1], platform.platform().settings().get("more_games_url"));
  EXPECT_EQ(Find(game::names::kToast)->GetComponent<game::Toast>()->shown(), opened[1]);
  // The cast drops any fraction of a frame, so two extra frames carry the clock past the toast's
  // time.
  Step(static_cast<int>(game::Toast::kSeconds / kFrame) + 2);
  EXPECT_FALSE(Find(game::names::kToast)) << "the toast hides itself";
}

TEST_F(Menu, ShareWaitsForTheEndOfTheFrameThenSharesSubjectAndText) {
  auto& sheet = platform.platform().share();
  // Only the difference from this count is checked, so shares counted earlier don't matter.
  const int before = sheet.shareCount();
  menu->ShareClick();
  // Nothing is shared within the call itself; the share goes out during the next step.
  EXPECT_EQ(sheet.shareCount(), before);
  Step();
  EXPECT_EQ(sheet.shareCount(), before + 1);
  EXPECT_EQ(sheet.lastSubject(), platform.platform().settings().get("share_subject"));
  EXPECT_EQ(sheet.lastText(), platform.platform().settings().get("share_text"));
  ASSERT_TRUE(Find(game::names::kToast));
  EXPECT_EQ(Find(game::names::kToast)->GetComponent<game::Toast>()->shown(), Text("sharedtoast"));
}

// Every button a player presses lies clear of both banner strips, in the menu (About panel
// open too) and in a level (win panel shown too).
TEST_F(Menu, NoButtonLiesUnderABannerStrip) {
  auto check = [&](const std::string& where) {
    for (auto* b : world->FindObjectsOfType<engine::UIButton>()) {
      // Inactive buttons and those with no listener can't be pressed by a player, so where they
      // lie doesn't matter.
      if (!b->isActiveAndEnabled() || b->listenerCount() == 0)
        continue;
      // Rects are in fractions of the screen, so the free band runs from kBannerStrip to 1 -
      // kBannerStrip, and both edges of the button must fall inside it.
      EXPECT_GE(b->rect.y, game::kBannerStrip) << where << ": " << b->gameObject().name();
      EXPECT_LE(b->rect.y + b->rect.h, 1 - game::kBannerStrip) << where << ": " << b->gameObject().name();
    }
  };
  check("menu");
  PressButton(game::names::kAboutButton);
  Step();
  ASSERT_TRUE(Find(game::names::kAboutPanel));
  check("About panel");
  world->LoadSceneNow(game::kSceneGame);
  Step();
  // Switched on by hand, because the check skips inactive buttons and would otherwise pass over
  // this one.
  Manager()->ShootBtn->SetActive(true);
  check("level");
  for (auto* e : world->FindGameObjectsWithTag(game::kTagEnemy))
    KillByHand(*e);
  // The win panel follows the last enemy's death with a delay, so frames have to pass before it
  // can be found.
  Step(60);
  ASSERT_TRUE(Find(game::names::kWinPanel));
  check("win panel");
}

// The About button opens the SDK's panel set up by the menu: name and version, the privacy page
// of the settings, a feedback mail, the menu's share text, and close. Its body holds presses.
TEST_F(Menu, AboutOpensTheSdkPanelSetUpWithTheMenusAddressesAndTexts) {
  ASSERT_FALSE(Find(game::names::kAboutPanel));
  PressButton(game::names::kAboutButton);
  Step();
  ASSERT_TRUE(Find(game::names::kAboutPanel));
  EXPECT_EQ(Find("AboutAppName")->GetComponent<engine::UIText>()->text, Text("appname"));
  EXPECT_EQ(Find("AboutVersion")->GetComponent<engine::UIText>()->text, platform.platform().app().version());

  PressButton(game::names::kAboutPrivacyButton);
  PressButton(game::names::kAboutFeedbackButton);
  PressButton(game::names::kAboutShareButton);
  // Three buttons were pressed but only the privacy page opens as an address; feedback and share
  // reach the host as mailString and shareString.
  ASSERT_EQ(platform.platform().app().openedUrls().size(), 1u);
  EXPECT_EQ(platform.platform().app().openedUrls()[0], platform.platform().settings().get("privacy_url"));
  ASSERT_EQ(host->callsOf("mailString").size(), 1u);
  ASSERT_EQ(host->callsOf("shareString").size(), 1u);
  EXPECT_EQ(host->callsOf("shareString")[0].args,
            (std::vector<std::optional<std::string>>{platform.platform().settings().get("share_subject"),
                                                     platform.platform().settings().get("share_text")}));

  // A press on the panel's body over the Start button beneath stays on the panel.
  auto* startRect = &Find(game::names::kStartButton)->GetComponent<engine::UIButton>()->rect;
  // The press position is in pixels of a 720 by 1280 screen, so the rect's fractions are scaled
  // up: 0.02 of the width is 14.4 pixels in from the button's left edge, at half its height.
  PressAt({(startRect->x + 0.02f) * 720, (startRect->y + startRect->h / 2) * 1280, 0});
  Step();
  EXPECT_EQ(world->activeScene(), game::kSceneMenu);
  PressButton(game::names::kAboutCloseButton);
  EXPECT_FALSE(Find(game::names::kAboutPanel));
}

TEST_F(Menu, BackInALevelReturnsToTheMenuWithoutEndingTheApp) {
  world->LoadSceneNow(game::kSceneGame);
  Step();
  world->input().setKey(engine::KeyCode::Escape, true);
  Step(3);
  EXPECT_EQ(world->activeScene(), game::kSceneMenu);
  Step(5);  // still held: the menu waits for it to come up
  EXPECT_FALSE(world->quitRequested());
  world->input().setKey(engine::KeyCode::Escape, false);
  // The menu needs a frame with the key up before the next press counts as a new one.
  Step();
  world->input().setKey(engine::KeyCode::Escape, true);
  Step();
  EXPECT_TRUE(world->quitRequested());
}

TEST_F(Menu, AQuickBackPressBetweenTwoFramesStepsBackOnce) {
  // Down and up again before the frame: a press all the same, in the level and in the menu.
  auto quick = [&] {
    // No frame runs between the two calls, so by the next step the key is already up and only a
    // remembered press can be noticed.
    world->input().setKey(engine::KeyCode::Escape, true);
    world->input().setKey(engine::KeyCode::Escape, false);
  };
  world->LoadSceneNow(game::kSceneGame);
  Step();
  quick();
  // More than one frame, so the menu also runs after the scene change and would quit here if it
  // took the same press again.
  Step(3);
  EXPECT_EQ(world->activeScene(), game::kSceneMenu);
  EXPECT_FALSE(world->quitRequested()) << "the press that left the level must not quit";
  Step(5);
  quick();
  Step();
  EXPECT_TRUE(world->quitRequested()) << "the first new press in the menu quits";
}

TEST_F(Menu, HoldingBackEndsTheAppInTheFirstFrame) {
  world->input().setKey(engine::KeyCode::Escape, true);
  Step();
  EXPECT_TRUE(world->quitRequested());
  // The request must reach the platform's app as well as the world's own flag.
  EXPECT_TRUE(platform.platform().app().quitRequested());
}

TEST(MaterialPick, PicksFromTheListAndLeavesAnEmptyListAlone) {
  const std::vector<engine::Material> three = {{"a", {}}, {"b", {}}, {"c", {}}};
  std::set<int> picked;
  // Fixed seeds make every run repeat the same picks, and each seed gets its own world so that no
  // pick depends on an earlier one.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    engine::World w;
    w.random().seed(seed);
    auto* o = w.CreateObject("Deco");
    auto* mesh = o->AddComponent<engine::MeshRenderer>();
    auto* changer = o->AddComponent<game::MaterialChanger>();
    // The list has to be filled before the first step, since the pick is made during it.
    changer->build = three;
    w.Step(0.02f);
    // These two stop the test on failure, because the value is used as an index into the list just
    // below.
    ASSERT_GE(changer->rand, 0);
    ASSERT_LT(changer->rand, 3);
    EXPECT_EQ(mesh->material, three[static_cast<size_t>(changer->rand)]);
    picked.insert(changer->rand);
  }
  // The set keeps distinct picks only, so a size of 3 means that indexes 0, 1 and 2 each came up
  // at least once.
  EXPECT_EQ(picked.size(), 3u);

  engine::World w;
  auto* o = w.CreateObject("Deco");
  auto* mesh = o->AddComponent<engine::MeshRenderer>();
  // Both meshes start with the same material, so a replaced one can be told from one left alone.
  // With a single entry in the list the pick can only be index 0, whatever the seed.
  mesh->material = {"own", {}};
  o->AddComponent<game::MaterialChanger>()->build = {{"only", {}}};
  auto* empty = w.CreateObject("Bare");
  auto* bareMesh = empty->AddComponent<engine::MeshRenderer>();
  bareMesh->material = {"own", {}};
  // Its list stays empty, so there is nothing to pick and the mesh must keep its material.
  empty->AddComponent<game::MaterialChanger>();
  w.Step(0.02f);
  EXPECT_EQ(mesh->material.name, "only");
  EXPECT_EQ(bareMesh->material.name, "own");
}

}  // namespace
}  // namespace gametest
