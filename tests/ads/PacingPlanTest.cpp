// The pacing dry run behind `ads explain`: the walk-through of lowest level 2 and interval 3, and
// for a grid of parameters, times and missing ads, the same outcome and stored countdown at every
// level end as the SDK's own paced show on the fake wall clock.
#include <gtest/gtest.h>

#include <ostream>

#include "adclients/TopOnClient.h"
#include "engine/Platform.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBPacingPlan.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/Printers.h"

namespace {

using namespace adstest;
using engine::adclients::TopOnClient;
using Kemb::KEMBManager;
using Kemb::KEMBPacingPlan;
using Outcome = KEMBPacingPlan::Outcome;

TEST(PacingPlan, LowestLevelTwoIntervalThreeWalkThrough) {
  const auto steps = KEMBPacingPlan::plan({2, 3, 0}, {}, 7);
  const std::vector<std::pair<Outcome, std::optional<int32_t>>> expected{
      {Outcome::BelowLowestLevel, std::nullopt},
      {Outcome::BelowLowestLevel, std::nullopt},
      {Outcome::Shown, 3},
      {Outcome::CountingDown, 2},
      {Outcome::CountingDown, 1},
      {Outcome::Shown, 3},
      {Outcome::CountingDown, 2}};
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].level, static_cast<int32_t>(i));
    EXPECT_EQ(steps[i].outcome, expected[i].first) << "level " << i << ": " << steps[i].why;
    EXPECT_EQ(steps[i].countdownAfter, expected[i].second) << "level " << i;
  }
  EXPECT_EQ(steps[2].countdownBefore, std::nullopt) << "absent, read as -1";
  EXPECT_EQ(steps[5].countdownBefore, 1);
}

TEST(PacingPlan, CoolingAndAMissingAdKeepThePlacementDue) {
  // Interval 1, cooling 90 s, a level end every 40 s: shown, cooling (40 s), cooling (80 s), shown
  // (120 s); an ad missing at the first due level end leaves the countdown falling.
  const auto cooling = KEMBPacingPlan::plan({0, 1, 90}, {0, std::nullopt, std::nullopt, 40}, 4);
  EXPECT_EQ(cooling[0].outcome, Outcome::Shown);
  EXPECT_EQ(cooling[1].outcome, Outcome::Cooling);
  EXPECT_EQ(cooling[1].countdownAfter, 1);
  EXPECT_EQ(cooling[2].outcome, Outcome::Cooling);
  EXPECT_EQ(cooling[3].outcome, Outcome::Shown);
  const auto missing = KEMBPacingPlan::plan({0, 2, 0}, {}, 3, [](int i) { return i != 0; });
  EXPECT_EQ(missing[0].outcome, Outcome::NotLoaded);
  EXPECT_EQ(missing[0].countdownAfter, -2);
  EXPECT_EQ(missing[1].outcome, Outcome::Shown);
}

struct GridCase {
  KEMBPacingPlan::Parameters p;
  double secondsPerLevel;
  int missingEvery;  // no ad at every n-th level end (0: always one)
};

void PrintTo(const GridCase& c, std::ostream* os) {
  *os << "lowest " << c.p.lowestLevel << " interval " << c.p.levelInterval << " cooling "
      << c.p.coolingSeconds << " every " << c.secondsPerLevel << " s missing " << c.missingEvery;
}

class PlanMatchesTheSdk : public AdsTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(PlanMatchesTheSdk, SameOutcomeAndCountdownAtEveryLevelEnd) {
  const GridCase c = GetParam();
  // A lifetime of one second: an ad loaded at one level end is gone by the next.
  makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it", 1, 0)})}));
  KEMBManager::readGbConfig(nlohmann::json{
      {"advertparam_levelend_it_lowerlevel", c.p.lowestLevel},
      {"advertparam_levelend_it_levelinterval", c.p.levelInterval},
      {"advertparam_levelend_it_levelcoolingtime",
       c.p.coolingSeconds}}.dump());
  auto loaded = [&](int i) { return c.missingEvery == 0 || i % c.missingEvery != 0; };
  const int levels = 14;
  const auto plan =
      KEMBPacingPlan::plan(c.p, {0, std::nullopt, std::nullopt, c.secondsPerLevel}, levels, loaded);
  for (int i = 0; i < levels; ++i) {
    if (i > 0)
      advanceSeconds(c.secondsPerLevel);
    if (loaded(i)) {
      KEMBManager::loadAdvertment("levelend_it", nullptr, nullptr);
      TopOnClient::instance().interstitial().deliverLoaded("it");
    }
    const bool shown = KEMBManager::showOrLoadAdvertmentByParam("levelend_it", nullptr, i);
    EXPECT_EQ(shown, plan[i].outcome == Outcome::Shown) << "level " << i << ": " << plan[i].why;
    EXPECT_EQ(engine::Platform::get().prefs().getInt("advertparam_levelend_it_levelinterval"),
              plan[i].countdownAfter)
        << "level " << i;
    if (shown)  // the shown ad closes before the next level end
      TopOnClient::instance().interstitial().deliverClose("it");
  }
}

INSTANTIATE_TEST_SUITE_P(Grid, PlanMatchesTheSdk,
                         ::testing::Values(GridCase{{2, 3, 0}, 60, 0}, GridCase{{0, 0, 0}, 60, 0},
                                           GridCase{{0, 1, 90}, 40, 0}, GridCase{{1, 2, 90}, 30, 0},
                                           GridCase{{2, 2, 90}, 60, 0}, GridCase{{0, 2, 0}, 60, 3},
                                           GridCase{{3, 4, 100}, 50, 4}, GridCase{{0, 1, 60}, 60, 0},
                                           GridCase{{0, 1, 60}, 61, 5}),
                         testsupport::PrintedName());

}  // namespace
