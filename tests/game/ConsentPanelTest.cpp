// The sharing question and the About panel's switch, pressed as a player presses them: the card
// shows while nothing is stored and the build asks, the answer is stored and told to the listener
// (the uploader), the card is gone for good once answered, a build default of on or off never
// asks, and About switches the choice and says it.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "game/GameScenes.h"
#include "sdk/KEMBConsent.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

namespace names = game::names;
using Kemb::KEMBConsent;

class ConsentFlow : public GameFixture {
 protected:
  ~ConsentFlow() override { KEMBConsent::setListener({}); }
  void SetUp() override {
    platform.platform().settings().set(KEMBConsent::DEFAULT_SETTING, "ask");  // the shipped build's
    KEMBConsent::setListener([this](bool on) { told.push_back(on); });
    Register({StraightBoard()});
  }
  void OpenMenu() {
    world->LoadSceneNow(game::kSceneMenu);
    Step();
  }
  bool CardShown() const { return Find(names::kConsentPanel) && Find(names::kConsentPanel)->activeSelf(); }
  std::string Label(const std::string& button) const {
    return Find(button)->transform().children().front()->gameObject().GetComponent<engine::UIText>()->text;
  }
  std::optional<std::string> Stored() {
    return platform.platform().prefs().getString(KEMBConsent::PREFERENCE_TAG);
  }
  std::vector<bool> told;
};

struct AnswerCase {
  const char* button;
  bool share;
  const char* stored;
  const char* aboutLabel;
};
std::ostream& operator<<(std::ostream& os, const AnswerCase& c) {
  return os << c.button;
}

class ConsentAnswer : public ConsentFlow, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ConsentAnswer, IsStoredToldAndTheCardIsGoneForGood) {
  const AnswerCase& c = GetParam();
  OpenMenu();
  ASSERT_TRUE(CardShown()) << "nothing stored and the shipped build asks";
  EXPECT_EQ(Find("ConsentQuestion")->GetComponent<engine::UIText>()->text,
            "Share anonymous play statistics with the studio?");
  EXPECT_EQ(Label(names::kConsentYesButton), "Yes");
  PressButton(c.button);
  Step();
  EXPECT_FALSE(CardShown());
  EXPECT_EQ(Stored(), std::optional<std::string>(c.stored));
  EXPECT_EQ(told, std::vector<bool>{c.share});
  OpenMenu();  // the next time the menu opens (and the next launch) does not ask again
  EXPECT_FALSE(CardShown());
  PressButton(names::kAboutButton);
  Step();
  EXPECT_EQ(Label(names::kAboutConsentButton), Text(c.aboutLabel));
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, ConsentAnswer,
                         ::testing::Values(AnswerCase{names::kConsentYesButton, true, "on", "ConsentOn"},
                                           AnswerCase{names::kConsentNoButton, false, "off", "ConsentOff"}),
                         [](const auto& info) { return std::string(info.param.share ? "Yes" : "No"); });

TEST_F(ConsentFlow, ABuildDefaultOfOnOrOffNeverAsksAndStoresNothing) {
  for (const char* value : {"on", "off"}) {
    SCOPED_TRACE(value);
    platform.platform().settings().set(KEMBConsent::DEFAULT_SETTING, value);
    OpenMenu();
    EXPECT_FALSE(CardShown());
    EXPECT_EQ(Stored(), std::nullopt);
    EXPECT_EQ(KEMBConsent::name(KEMBConsent::effective()), value);
  }
}

TEST_F(ConsentFlow, TheCardTakesEveryPressUntilAnsweredOverADimmedMenu) {
  OpenMenu();
  ASSERT_TRUE(CardShown());
  // The dim covers the whole menu under the card.
  const auto* dim = Find(std::string(names::kConsentPanel) + "Dim")->GetComponent<engine::UIPanel>();
  EXPECT_EQ(dim->rect.w * dim->rect.h, 1.0f);
  EXPECT_GT(dim->color.a, 0.4f);
  // Nothing beneath answers a press: Start, the level select, About stay where they are.
  for (const char* button : {names::kStartButton, names::kLevelsButton, names::kAboutButton}) {
    SCOPED_TRACE(button);
    PressButton(button);
    Step(2);
    EXPECT_EQ(world->activeScene(), game::kSceneMenu);
    EXPECT_TRUE(CardShown());
    EXPECT_FALSE(Find(names::kAboutPanel));
    EXPECT_FALSE(Find(names::kLevelSelect));
  }
  EXPECT_EQ(Stored(), std::nullopt);
  // Once answered the menu takes presses again.
  PressButton(names::kConsentNoButton);
  Step();
  PressButton(names::kStartButton);
  Step(2);
  EXPECT_EQ(world->activeScene(), game::kSceneGame);
}

TEST_F(ConsentFlow, AboutSwitchesSharingAndSaysTheChoice) {
  OpenMenu();
  // A menu the card is not shown on (as when the build does not ask): About says the choice.
  Find(names::kConsentPanel)->SetActive(false);
  PressButton(names::kAboutButton);
  Step();
  EXPECT_EQ(Label(names::kAboutConsentButton), Text("ConsentOff")) << "not asked counts as not shared";
  PressButton(names::kAboutConsentButton);
  Step();
  EXPECT_EQ(Stored(), std::optional<std::string>("on"));
  EXPECT_EQ(Label(names::kAboutConsentButton), Text("ConsentOn"));
  PressButton(names::kAboutConsentButton);
  Step();
  EXPECT_EQ(Stored(), std::optional<std::string>("off"));
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace gametest
