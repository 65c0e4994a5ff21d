// The settings panel of the menu, pressed as a player presses it: what each control stores, what
// survives a restart, the language switched live over every label, the back key, and the reset
// of the progress behind its confirmation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/UIText.h"
#include "game/LevelProgress.h"
#include "game/LevelSelect.h"
#include "game/MenuManager.h"
#include "game/PlayerSettings.h"
#include "game/SettingsPanel.h"
#include "game/Toast.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using game::PlayerSettings;
namespace names = game::names;

// Presses the controls of the menu's settings panel in a running world and compares the labels on
// screen, the PlayerSettings getters and the stored preferences. SetUp registers two boards and
// opens the menu; the tests then open the panel and let frames run between presses and checks. The
// menu pointer belongs to the loaded scene, so it holds only until the next OpenMenu or
// world.reset(). For a restart the world goes first, then the platform restarts, and a new world
// gets its screen size and boards before the menu opens.
class SettingsFlow : public GameFixture {
 protected:
  ~SettingsFlow() override { Kemb::KEMBLocalization::reset(); }
  void SetUp() override {
    // Carries a title in each language, so the level select's label can be checked after the
    // switch.
    game::Board named = StraightBoard("named.json");
    named.title = "Straight";
    named.titleZh = "直线";
    Register({named, StraightBoard()});
    OpenMenu();
  }
  void OpenMenu() {
    world->LoadSceneNow(game::kSceneMenu);
    Step();
    menu = world->FindObjectOfType<game::MenuManager>();
  }
  void OpenSettings() {
    PressButton(names::kSettingsButton);
    Step();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(panel()->isOpen());
  }
  game::SettingsPanel* panel() const { return menu->settings.get(); }
  // Reads the text from the button's first child, so the button must exist and that child must
  // carry a UIText before the call.
  std::string Label(const std::string& button) const {
    return Find(button)->transform().children().front()->gameObject().GetComponent<engine::UIText>()->text;
  }
  // Escape stays down for two frames and is then released with a frame of its own, so two calls in
  // a row are two separate presses.
  void Back() {
    world->input().setKey(engine::KeyCode::Escape, true);
    Step(2);
    world->input().setKey(engine::KeyCode::Escape, false);
    Step();
  }
  game::MenuManager* menu = nullptr;
};

TEST_F(SettingsFlow, EachControlStoresItsValueAndTheValuesSurviveARestart) {
  OpenSettings();
  EXPECT_EQ(Label(names::kSettingsSound), Text("on"));
  // The tests' build does not ask (the question would hold the menu): its default shows.
  EXPECT_EQ(Label(names::kSettingsAnalytics), Text("off"));
  PressButton(names::kSettingsSound);
  PressButton(names::kSettingsVolumeDown);
  PressButton(names::kSettingsVolumeDown);
  PressButton(names::kSettingsFullscreen);
  PressButton(names::kSettingsAnalytics);
  Step();
  EXPECT_FALSE(PlayerSettings::soundOn());
  EXPECT_EQ(PlayerSettings::volume(), PlayerSettings::kDefaultVolume - 2 * PlayerSettings::kVolumeStep);
  EXPECT_TRUE(PlayerSettings::fullscreen());
  EXPECT_EQ(platform.platform().prefs().getString("analytics_consent"), "on");
  EXPECT_EQ(Label(names::kSettingsSound), Text("off"));
  EXPECT_EQ(Label(names::kSettingsFullscreen), Text("on"));
  EXPECT_EQ(Label(names::kSettingsAnalytics), Text("on"));
  // The second press writes "off" to the store as an answer, where at first it was only the
  // default shown.
  PressButton(names::kSettingsAnalytics);
  EXPECT_EQ(platform.platform().prefs().getString("analytics_consent"), "off");

  world.reset();
  platform.restart();
  world = std::make_unique<engine::World>();
  world->setScreenSize(720, 1280);
  Register({StraightBoard()});
  OpenMenu();
  OpenSettings();
  EXPECT_EQ(Label(names::kSettingsSound), Text("off"));
  EXPECT_EQ(Find("SettingsVolumeValue")->GetComponent<engine::UIText>()->text,
            std::to_string(PlayerSettings::kDefaultVolume - 2 * PlayerSettings::kVolumeStep));
  EXPECT_EQ(Label(names::kSettingsFullscreen), Text("on"));
  EXPECT_EQ(Label(names::kSettingsAnalytics), Text("off"));
}

TEST_F(SettingsFlow, TheVolumeStopsAtBothEnds) {
  OpenSettings();
  for (int i = 0; i < 15; ++i)
    PressButton(names::kSettingsVolumeUp);
  EXPECT_EQ(PlayerSettings::volume(), 100);
  // Fifteen presses have to cover the whole way from 100 to 0, which takes a step of at least 7:
  // fourteen of them reach 2 and the fifteenth stops at 0. A smaller kVolumeStep needs more
  // presses here.
  for (int i = 0; i < 15; ++i)
    PressButton(names::kSettingsVolumeDown);
  EXPECT_EQ(PlayerSettings::volume(), 0);
  Step();
  EXPECT_FALSE(Find(names::kSettingsVolumeDown)->GetComponent<engine::UIButton>()->interactable);
}

TEST_F(SettingsFlow, ChineseSwitchesEveryLabelAtOnceBoardTitlesIncludedAndStaysAfterARestart) {
  OpenSettings();
  PressButton(names::kSettingsChinese);
  Step();
  const auto zh = [](const std::string& id) { return Text(id); };  // now in Chinese
  // Checked against the literal first: the comparisons with zh() below would also hold if both
  // sides had stayed English.
  EXPECT_EQ(zh("start"), "开始");
  EXPECT_EQ(menu->m_start->text, "开始");
  EXPECT_EQ(menu->m_title->text, zh("apptitle"));
  EXPECT_EQ(menu->CurrentLevelText->text, zh("mission") + ": 1");
  const std::pair<const char*, const char*> buttons[] = {
      {names::kLevelsButton, "levels"},     {names::kAboutButton, "about"},
      {names::kSettingsButton, "settings"}, {names::kShareButton, "share"},
      {names::kSettingsClose, "close"},     {names::kSettingsReset, "resetprogress"}};
  for (const auto& [button, id] : buttons)
    EXPECT_EQ(Label(button), zh(id)) << button;
  EXPECT_EQ(Find("SettingsTitle")->GetComponent<engine::UIText>()->text, "设置");
  EXPECT_EQ(Label(names::kSettingsSound), "开");
  // Hidden labels follow too: the About panel's and the level select's.
  Back();
  PressButton(names::kAboutButton);
  Step();
  EXPECT_EQ(Label(names::kAboutPrivacyButton), zh("Privacy"));
  EXPECT_EQ(Label(names::kAboutCloseButton), zh("close"));
  Back();
  PressButton(names::kLevelsButton);
  Step();
  // Entries are named from 0 but numbered from 1 on screen, followed by two spaces and the board's
  // title.
  EXPECT_EQ(Label(names::LevelEntry(0)), "1  直线");

  world.reset();
  platform.restart();
  // The live language outlives the world, so it is reset here; the Chinese seen below has to come
  // from the stored choice.
  Kemb::KEMBLocalization::reset();
  PlayerSettings::applyStoredLanguage();  // as start-up does when the command line names none
  world = std::make_unique<engine::World>();
  world->setScreenSize(720, 1280);
  game::Board named = StraightBoard("named.json");
  named.title = "Straight";
  Register({named});  // a board without a Chinese title shows its English one
  OpenMenu();
  EXPECT_EQ(menu->m_start->text, "开始");
  PressButton(names::kLevelsButton);
  Step();
  EXPECT_EQ(Label(names::LevelEntry(0)), "1  Straight");
  Back();
  OpenSettings();
  PressButton(names::kSettingsEnglish);
  Step();
  EXPECT_EQ(menu->m_start->text, "Start");
  EXPECT_EQ(PlayerSettings::language(), "en");
}

TEST_F(SettingsFlow, TheBackKeyClosesTheConfirmationThenThePanelAndNeverQuitsOnTheWay) {
  OpenSettings();
  PressButton(names::kSettingsReset);
  Step();
  EXPECT_TRUE(panel()->confirming());
  // One press of the key closes one layer: the confirmation goes and the panel under it stays.
  Back();
  EXPECT_FALSE(panel()->confirming());
  EXPECT_TRUE(panel()->isOpen());
  Back();
  EXPECT_FALSE(panel()->isOpen());
  EXPECT_FALSE(world->quitRequested());
  EXPECT_EQ(world->activeScene(), game::kSceneMenu);
}

TEST_F(SettingsFlow, ResetAsksFirstThenForgetsTheProgressAndKeepsTheSettings) {
  auto& prefs = platform.platform().prefs();
  prefs.setInt(game::kPrefLevel, 5);
  prefs.setInt(game::kPrefLevelReached, 9);
  game::LevelProgress::NoteStars(1, 3);
  PlayerSettings::setVolume(30);
  // SetUp opened the menu before these values were stored, so it is loaded again to show them.
  OpenMenu();
  EXPECT_EQ(menu->CurrentLevelText->text, Text("mission") + ": 5");
  OpenSettings();
  PressButton(names::kSettingsReset);
  Step();
  PressButton(names::kResetNo);
  Step();
  EXPECT_FALSE(panel()->confirming());
  EXPECT_EQ(game::LevelProgress::Reached(), 9) << "Cancel keeps the progress";

  PressButton(names::kSettingsReset);
  Step();
  PressButton(names::kResetYes);
  Step();
  // The key itself is gone, not set to 0.
  EXPECT_FALSE(prefs.has(game::kPrefLevel));
  EXPECT_EQ(game::LevelProgress::Reached(), 0);
  // With the progress back at 0, one of the two boards is still listed, so the player has
  // somewhere to start.
  EXPECT_EQ(game::LevelProgress::ListedBoards(2), 1u);
  EXPECT_EQ(game::LevelProgress::Stars(1), 0) << "the stars go with the progress";
  EXPECT_EQ(menu->starsText->text, "");
  EXPECT_EQ(PlayerSettings::volume(), 30);
  EXPECT_EQ(menu->CurrentLevelText->text, Text("mission") + ": 1");
  ASSERT_TRUE(Find(names::kToast));
  EXPECT_EQ(Find(names::kToast)->GetComponent<game::Toast>()->shown(), Text("resetdone"));
  // Starts play from the menu to show that the reset reaches the game too: it opens board index 0,
  // which the menu shows as mission 1.
  menu->LoadLevel();
  Step(2);
  EXPECT_EQ(Manager()->CurrentLevel, 0);
}

}  // namespace
}  // namespace gametest
