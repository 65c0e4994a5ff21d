// What the board tells a player without words spent: the aim line's end where the length
// budget cuts it (a fade and a bar), the caption with the board's name and budget, the first
// board's guide (a fresh install only, gone for good after the first press), and toasts whose
// text is broken into lines inside their pill.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/LineRenderer.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "game/BoardCaption.h"
#include "game/BoardPrefab.h"
#include "game/BudgetMark.h"
#include "game/FirstBoardGuide.h"
#include "game/LevelProgress.h"
#include "game/Reflection.h"
#include "game/Solver.h"
#include "game/TextWrap.h"
#include "game/Toast.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using engine::Vec3;

// ---------------------------------------------------------------- the budget's mark

struct BudgetCase {
  // Becomes the test's name suffix through the suite's name lambda, so it must be unique and hold
  // only letters, digits and underscores, as gtest requires.
  const char* name;
  std::vector<std::string> map;
  float budget;
  bool cut;       // the budget ends the line in mid-air
  // Measured along the bounces, not as the straight distance from the start. Cases with cut false
  // return before it is read, hence their 0.
  float reached;  // how far along the line it ends (when cut)
};

std::ostream& operator<<(std::ostream& os, const BudgetCase& c) {
  return os << c.name;
}

// gtest prefers PrintTo to dumping a parameter's bytes, so a failing case is reported by its name.
void PrintTo(const BudgetCase& c, std::ostream* os) {
  *os << c;
}

class BudgetMarkTest : public GameFixture, public ::testing::WithParamInterface<BudgetCase> {};

// Plays one board with the case's budget and reads the line's geometry back from its renderers.
// Where the line reaches the enemy, the mark must draw nothing. Where the budget runs out, the
// solid part, the fade steps and the bar must join up without a gap at the place the case gives.
TEST_P(BudgetMarkTest, TheLineFadesAndEndsInABarOnlyWhereTheBudgetCutsIt) {
  const BudgetCase& c = GetParam();
  Register({MapBoard(c.map, "budget.json", 10, c.budget)});
  world->LoadSceneNow(game::kSceneGame);
  Step(2);
  auto* mark = world->FindObjectOfType<game::BudgetMark>();
  ASSERT_TRUE(mark);
  auto* aim = world->FindObjectOfType<game::Reflection>();
  const auto* line = aim->gameObject().GetComponent<engine::LineRenderer>();
  ASSERT_EQ(mark->shown(), c.cut);
  std::vector<engine::LineRenderer*> fades;
  engine::LineRenderer* bar = nullptr;
  // Sorts the mark's children into the one bar and the fade steps. Just the chosen side of the
  // conditional runs, so the bar never adds an entry to fades. The steps keep child order, which
  // the checks below take as the order along the line.
  for (engine::Transform* t : mark->transform().children()) {
    auto* l = t->gameObject().GetComponent<engine::LineRenderer>();
    (t->gameObject().name() == "BudgetBar" ? bar : fades.emplace_back(l)) = l;
  }
  ASSERT_EQ(fades.size(), static_cast<size_t>(game::BudgetMark::kFadeSteps));
  ASSERT_TRUE(bar);
  // The bar and fade objects exist even when nothing is cut, so an unused mark shows as renderers
  // with no points.
  if (!c.cut) {
    EXPECT_EQ(bar->positionCount(), 0);
    for (auto* f : fades)
      EXPECT_EQ(f->positionCount(), 0);
    EXPECT_TRUE(aim->path().endsOnEnemy());
    return;
  }
  // The solid line stops where the fade starts; the fade runs on to the end, each step fainter.
  float along = 0;
  // Adds up the segments because the line may bend. In CutAfterABounce the path is 2 up and 1.5
  // east, 3.5 along the line, while the straight distance from start to cut is only 2.5.
  for (int i = 1; i < line->positionCount(); ++i)
    along += engine::Distance(line->GetPosition(i - 1), line->GetPosition(i));
  // A line shorter than the fade is faded over its whole length, so the expected solid length
  // drops to 0 and never goes negative.
  const float fade = std::min(game::BudgetMark::kFadeLength, c.reached);
  EXPECT_NEAR(along, c.reached - fade, 0.02f);
  EXPECT_NEAR(engine::Distance(line->GetPosition(line->positionCount() - 1), fades.front()->GetPosition(0)),
              0, 1e-3f);
  // Each fade step is a two-point segment, so point 1 of the last step is where the line ends.
  EXPECT_NEAR(engine::Distance(fades.back()->GetPosition(1), mark->end()), 0, 1e-3f);
  for (size_t i = 1; i < fades.size(); ++i)
    EXPECT_LT(fades[i]->color.a, fades[i - 1]->color.a);
  // The bar lies across the line's end, square to it.
  ASSERT_EQ(bar->positionCount(), 2);
  const Vec3 across = bar->GetPosition(1) - bar->GetPosition(0);
  // The last fade step gives the direction at the cut. After a bounce, the direction from the
  // line's start would be the wrong one to compare with.
  const Vec3 dir = fades.back()->GetPosition(1) - fades.back()->GetPosition(0);
  EXPECT_NEAR(engine::Dot(across, dir), 0, 1e-3f);
  // The midpoint must meet the end too: a bar could be square to the line and still hang off to
  // one side.
  EXPECT_NEAR(engine::Distance((bar->GetPosition(0) + bar->GetPosition(1)) * 0.5f, mark->end()), 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BudgetMarkTest,
    ::testing::Values(
        BudgetCase{"EnemyWithinTheBudget", {"E", ".", ".", ".", ".", "^"}, 40, false, 0},
        BudgetCase{"CutStraightAhead", {"E", ".", ".", ".", ".", ".", ".", "^"}, 3.5f, true, 3.5f},
        BudgetCase{"CutShorterThanTheFade", {"E", ".", ".", "^"}, 0.8f, true, 0.8f},
        // Up two cells to the mirror, then east: cut 1.5 cells after the bounce.
        BudgetCase{"CutAfterABounce", {"....", "....", "F..E", "....", "^..."}, 3.5f, true, 3.5f}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the caption

TEST(BoardCaptionText, NamesTheBoardInTheLanguageShownAndItsBudgetWhereOneIsSet) {
  testsupport::TestPlatform english;
  const game::Board budget = game::BoardLoader::Parse(
      R"({"title":"Keyhole","title_zh":"钥匙孔","max_length":15.5,"map":["E","^"]})", "a.json");
  const game::Board free =
      game::BoardLoader::Parse(R"({"title":"Keyhole","title_zh":"钥匙孔","map":["E","^"]})", "b.json");
  const game::Board whole =
      game::BoardLoader::Parse(R"({"title":"Corner","max_length":40,"map":["E","^"]})", "c.json");
  // The string table is built once and then kept, so it is reset here and after the language
  // change below. Otherwise the captions could come from a table built earlier.
  Kemb::KEMBLocalization::reset();
  EXPECT_EQ(game::BoardCaption::For(budget), "Keyhole  ·  Shot length 15.5");
  EXPECT_EQ(game::BoardCaption::For(free), "Keyhole");
  // A whole budget is written without decimals, 40 and not 40.0, while 15.5 keeps its fraction.
  EXPECT_EQ(game::BoardCaption::For(whole), "Corner  ·  Shot length 40");
  english.platform().device().setLanguage(engine::SystemLanguage::ChineseSimplified);
  Kemb::KEMBLocalization::reset();
  EXPECT_EQ(game::BoardCaption::For(budget), "钥匙孔  ·  射程 15.5");
  EXPECT_EQ(game::BoardCaption::For(whole), "Corner  ·  射程 40") << "no Chinese title: the English one";
  // Leaves no table behind from the Chinese device for the tests that run after this one.
  Kemb::KEMBLocalization::reset();
}

TEST(BoardCaptionText, FortyFourShippedBoardsSetABudgetAndEveryOneHasAChineseTitle) {
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  int budgets = 0;
  for (const game::Board& b : boards) {
    // The flag adds 1 for a board that sets a budget and 0 otherwise. If the folder gave no
    // boards, the loop's title checks would not run, but the sum of 0 would still fail the final
    // check.
    budgets += b.lengthBudgetSet;
    EXPECT_FALSE(b.titleZh.empty()) << b.file;
    EXPECT_NE(b.titleZh, b.title) << b.file;
  }
  EXPECT_EQ(budgets, 44);
}

// ---------------------------------------------------------------- the first board's guide

class Guide : public GameFixture {
 protected:
  // Uses the first two shipped boards, so the guide is tested on the board a new player really
  // meets. The list stays in a member because the tests ask the solver about the same board.
  void SetUp() override {
    shipped = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
    Register({shipped[0], shipped[1]});
  }
  void Play() {
    world->LoadSceneNow(game::kSceneGame);
    Step(2);
  }
  // The guide object is expected in the scene even when it shows nothing; tests call showing() on
  // the result without a null check.
  game::FirstBoardGuide* guide() const { return world->FindObjectOfType<game::FirstBoardGuide>(); }
  bool textShows() const { return Find("GuideText") != nullptr; }
  std::vector<game::Board> shipped;
};

TEST_F(Guide, OnAFreshInstallItPointsAtTheSolversMirrorUntilTheFirstPressThenNeverAgain) {
  Play();
  ASSERT_TRUE(guide()->showing());
  EXPECT_TRUE(textShows());
  EXPECT_EQ(Find("GuideText")->GetComponent<engine::UIText>()->text, Text("guidepress"));
  // Asks the solver for the first press from the untouched board, so the expected mirror is
  // computed rather than written down and follows any change to the shipped board.
  const std::optional<int> press =
      game::Solver::NextPress(shipped[0], game::BoardState::Initial(shipped[0]), {});
  ASSERT_TRUE(press);
  EXPECT_EQ(guide()->mirror(), *press);
  engine::GameObject* mirror = Find(game::BoardPrefab::MirrorName(*press));
  // Compares x and z only, which leaves the height of the target free.
  EXPECT_NEAR(guide()->target().x, mirror->transform().position().x, 1e-4f);
  EXPECT_NEAR(guide()->target().z, mirror->transform().position().z, 1e-4f);
  ASSERT_TRUE(Find("GuideHand"));
  Step(30);  // it pulses and waits: no time limit
  EXPECT_TRUE(guide()->showing());

  PressWorld(game::BoardPrefab::TapPoint(*mirror));
  Step(2);
  EXPECT_FALSE(guide()->showing());
  EXPECT_FALSE(textShows());
  EXPECT_FALSE(Find("GuideHand"));
  // The stored 1 is what keeps the guide away on the reload below, as no win has been recorded.
  EXPECT_EQ(platform.platform().prefs().getInt(game::FirstBoardGuide::kPrefGuideDone), 1);

  Manager()->Reload();  // the same board again, nothing won: no guide
  Step(2);
  EXPECT_FALSE(guide()->showing());
  EXPECT_FALSE(textShows());
}

TEST_F(Guide, AnyMirrorPressedEndsIt) {
  Play();
  ASSERT_TRUE(guide()->showing());
  // Picks a mirror the guide does not point at: 1 if it points at 0, otherwise 0. This needs a
  // first board with at least two mirrors.
  const int other = guide()->mirror() == 0 ? 1 : 0;
  PressWorld(game::BoardPrefab::TapPoint(*Find(game::BoardPrefab::MirrorName(other))));
  Step(2);
  EXPECT_FALSE(guide()->showing());
  EXPECT_TRUE(platform.platform().prefs().has(game::FirstBoardGuide::kPrefGuideDone));
}

TEST_F(Guide, LeavingBeforeAnyPressShowsItAgainNextTime) {
  Play();
  ASSERT_TRUE(guide()->showing());
  Manager()->Menu();
  Step(2);
  Play();
  EXPECT_TRUE(guide()->showing());
  // Showing the guide must not store the key. Only a press does, so leaving early costs the player
  // nothing.
  EXPECT_FALSE(platform.platform().prefs().has(game::FirstBoardGuide::kPrefGuideDone));
}

struct NoGuideCase {
  const char* name;
  // Counted from 0: 0 is the first board and 1 the second.
  int level;
  // 0 leaves the key unwritten, as on an install that has no progress stored.
  int reached;
  bool seen;
};

std::ostream& operator<<(std::ostream& os, const NoGuideCase& c) {
  return os << c.name;
}

void PrintTo(const NoGuideCase& c, std::ostream* os) {
  *os << c;
}

class NoGuide : public Guide, public ::testing::WithParamInterface<NoGuideCase> {};

// Each case has its own reason for no guide: it was finished before, the board is not the first,
// or boards beyond the first were already reached. The preferences are written before Play() so
// that the scene starts with them in place.
TEST_P(NoGuide, DoesNotShow) {
  const NoGuideCase& c = GetParam();
  auto& prefs = platform.platform().prefs();
  prefs.setInt(game::kPrefLevel, c.level);
  if (c.reached)
    prefs.setInt(game::kPrefLevelReached, c.reached);
  if (c.seen)
    prefs.setInt(game::FirstBoardGuide::kPrefGuideDone, 1);
  Play();
  EXPECT_FALSE(guide()->showing());
  EXPECT_FALSE(textShows());
  EXPECT_FALSE(Find("GuideHand"));
}

INSTANTIATE_TEST_SUITE_P(Installs, NoGuide,
                         ::testing::Values(NoGuideCase{"SeenBefore", 0, 0, true},
                                           NoGuideCase{"SecondBoard", 1, 0, false},
                                           NoGuideCase{"FirstBoardPickedAgainAfterWins", 0, 3, false}),
                         [](const ::testing::TestParamInfo<NoGuideCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- toasts

TEST(TextWrapLines, BreakAtSpacesInsideLongWordsAfterTheirSeparatorsAndBetweenChineseCharacters) {
  const float box = 0.5f, font = 0.03f;
  // The box width in multiples of the font size, the unit in which Width measures a line: 0.5 /
  // 0.03 is about 16.7, times the canvas aspect.
  const float limit = box * game::TextWrap::kCanvasAspect / font;
  const std::string sentence = "Copied to the clipboard: paste it anywhere to share";
  const std::string url = "https://play.google.com/store/apps/details?id=com.dorvask.mirrorshot";
  const std::string chinese = "已复制到剪贴板，粘贴即可分享，已复制到剪贴板，粘贴即可分享";
  for (const std::string& text : {sentence, url, chinese, std::string("one\ntwo")}) {
    const auto lines = game::TextWrap::Lines(text, box, font);
    std::string joined;
    for (const std::string& l : lines) {
      EXPECT_LE(game::TextWrap::Width(l), limit + 1e-4f) << l;
      EXPECT_FALSE(l.empty());
      EXPECT_NE(l.front(), ' ');
      joined += l;
    }
    // A break swallows the space or newline it falls on, so both are removed before comparing. Any
    // other lost, doubled or reordered character still shows up.
    std::string bare = text;
    std::erase(bare, ' ');
    std::erase(bare, '\n');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, bare) << "nothing lost or added";
  }
  const auto words = game::TextWrap::Lines(sentence, box, font);
  ASSERT_GT(words.size(), 1u);
  EXPECT_EQ(words[0].substr(0, 6), "Copied");
  // Looks in the sentence for a line, a space and the next line's first letter. A break between
  // "clip" and "board" would look for "clip b", which is not there, and fail.
  for (size_t i = 0; i + 1 < words.size(); ++i)
    EXPECT_EQ(sentence.find(words[i] + " " + words[i + 1].substr(0, 1)) != std::string::npos, true)
        << "broken inside a word: " << words[i];
  const auto address = game::TextWrap::Lines(url, box, font);
  ASSERT_GT(address.size(), 1u);
  // A long word may break only after a separator, so each line but the last must end in one.
  for (size_t i = 0; i + 1 < address.size(); ++i)
    EXPECT_NE(std::string("/.?&=-_").find(address[i].back()), std::string::npos) << address[i];
  EXPECT_EQ(game::TextWrap::Lines("one\ntwo", box, font), (std::vector<std::string>{"one", "two"}));
  // An empty text still gives one empty line, not an empty list.
  EXPECT_EQ(game::TextWrap::Lines("", box, font), std::vector<std::string>{""});
}

class ToastBox : public GameFixture {
 protected:
  void SetUp() override {
    Register({StraightBoard()});
    world->LoadSceneNow(game::kSceneMenu);
    Step();
  }
};

TEST_F(ToastBox, ALongTextGrowsThePillAboutItsMiddleAndEveryLineFitsItsWidth) {
  auto* toast = world->FindObjectOfType<game::Toast>();
  auto* pill = toast->gameObject().GetComponent<engine::UIPanel>();
  // A copy taken before the first Show, because Show changes the panel's own rect and the later
  // checks need the original height and middle.
  const engine::Rect built = pill->rect;
  toast->Show("Short");
  EXPECT_EQ(pill->rect.h, built.h);
  EXPECT_EQ(toast->laidOut(), "Short");
  const std::string url =
      "https://play.google.com/store/apps/details?id=com.dorvask.mirrorshot&referrer=menu";
  toast->Show(url);
  const auto* label = toast->transform().children().front()->gameObject().GetComponent<engine::UIText>();
  EXPECT_EQ(label->text, toast->laidOut());
  // shown() keeps the text as it was passed in, while laidOut() holds it with the line breaks that
  // the label draws.
  EXPECT_EQ(toast->shown(), url);
  // Wraps the text again with the label's own width and font size to learn how many lines the pill
  // must hold.
  const auto lines = game::TextWrap::Lines(url, label->rect.w, label->fontSize);
  ASSERT_GE(lines.size(), 2u);
  const float needed = static_cast<float>(lines.size()) * label->fontSize * game::TextWrap::kLineSkip;
  EXPECT_GE(pill->rect.h, needed);
  // Growth goes equally up and down: y may change, but y + h / 2 must not.
  EXPECT_NEAR(pill->rect.y + pill->rect.h / 2, built.y + built.h / 2, 1e-5f);
  EXPECT_GE(label->rect.x, pill->rect.x);
  EXPECT_LE(label->rect.x + label->rect.w, pill->rect.x + pill->rect.w);
  // A text far too long for a toast ends in an ellipsis on its last line.
  toast->Show(std::string(2000, 'x'));
  // Newlines stand between lines, so the full number of lines has one newline fewer. The run of x
  // has no space or separator, so it must be broken inside the word.
  EXPECT_EQ(std::count(toast->laidOut().begin(), toast->laidOut().end(), '\n'), game::Toast::kMaxLines - 1);
  EXPECT_NE(toast->laidOut().find("…"), std::string::npos);
}

}  // namespace
}  // namespace gametest
