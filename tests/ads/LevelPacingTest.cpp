// Level hooks and level-end ad pacing: the walk-through of lowest level and interval, the cooling
// edges on the fake wall clock, a due placement without an ad, the reported events, and the
// facade's placement operations.
#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "engine/World.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBManagerState.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertPlacement.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/Printers.h"

namespace {

using namespace adstest;
using engine::adclients::AdSimulator;
using engine::adclients::TopOnClient;
using Kemb::KEMBManager;
using Kemb::KEMBUtil;

// The configuration uses this same key for the interval, while the preferences keep under it the
// level ends still to go. With interval 3 the stored value runs 3, 2, 1 and returns to 3 at the
// next show.
const char* kCountdown = "advertparam_levelend_it_levelinterval";

// Tests call setUp themselves with their own parameters; the lower-case name keeps it apart from
// gtest's SetUp hook, which takes no arguments. Afterwards win() plays one level end and
// countdown() reads what the pacing stored.
class PacingTest : public AdsTest {
 protected:
  // A level-end placement with one TopOn interstitial that stays ready once loaded.
  void setUp(const std::string& gbcfg, bool ready = true) {
    // The manager has to exist before the load below, which looks the placement up in it.
    makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it")})}));
    KEMBManager::readGbConfig(gbcfg);
    if (ready) {
      KEMBManager::loadAdvertment("levelend_it", nullptr, nullptr);
      TopOnClient::instance().interstitial().deliverLoaded("it");
    }
    // Drops the events of the preparing load, so that tests can compare counts and whole event
    // lists from zero.
    host_->clear();
  }
  // Tells whether this very level end showed an ad by comparing the number of "iner_trigger"
  // events before and after the call, so it can be repeated within a test.
  bool win(int level) {
    const size_t before = count("iner_trigger");
    KEMBManager::levelSuccess(nullptr, std::to_string(level), level, std::string("1000"), std::string("0"),
                              true);
    return count("iner_trigger") > before;
  }
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto& e : eventNames())
      n += e == name;
    return n;
  }
  // Empty while nothing has been stored, which the tests tell apart from a stored 0.
  std::optional<int32_t> countdown() const { return engine::Platform::get().prefs().getInt(kCountdown); }
};

// One level end: whether the ad shows, and the countdown stored afterwards, empty if it has not
// been written yet.
struct WalkStep {
  int level;
  bool shown;
  std::optional<int32_t> after;
};

// Levels 0 and 1 lie below the lowest level 2 and leave the countdown unwritten. Level 2 shows at
// once and stores 3; levels 3 and 4 bring it to 2 and 1; level 5 uses up the last one, shows, and
// stores 3 again.
TEST_F(PacingTest, LowestLevelTwoIntervalThreeWalkThrough) {
  setUp(R"({"advertparam_levelend_it_lowerlevel":2,"advertparam_levelend_it_levelinterval":3})");
  const std::vector<WalkStep> steps = {{0, false, std::nullopt},
                                       {1, false, std::nullopt},
                                       {2, true, 3},
                                       {3, false, 2},
                                       {4, false, 1},
                                       {5, true, 3},
                                       {6, false, 2}};
  for (const WalkStep& s : steps) {
    EXPECT_EQ(win(s.level), s.shown) << "level " << s.level;
    EXPECT_EQ(countdown(), s.after) << "level " << s.level;
  }
  // The reported events and the calls that reached the network must agree: levels 2 and 5, nothing
  // else.
  EXPECT_EQ(count("ADSHOW_levelend_it_show"), 2u);
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.show").size(), 2u);
}

// The interval is raw JSON text pasted into the configuration, so a value with its own quotes
// arrives as a JSON string. The entries of shows belong to levels 0, 1, 2 and so on.
struct IntervalCase {
  std::string interval;
  std::vector<bool> shows;
};

// Marks quoted values as text, so that a string "2" cannot be mistaken for the number 2 in the
// output.
void PrintTo(const IntervalCase& c, std::ostream* os) {
  *os << "interval " << (c.interval.rfind('"', 0) == 0 ? "text " : "") << c.interval;
}

class IntervalValues : public PacingTest, public ::testing::WithParamInterface<IntervalCase> {};

// Besides 0 and 1, a numeric string counts like the number: "2" shows at level 0, skips level 1
// with 1 left, and shows at level 2. Text that is no number makes every level end due.
TEST_P(IntervalValues, ZeroOrOneMakesEveryLevelEndDue) {
  setUp(R"({"advertparam_levelend_it_levelinterval":)" + GetParam().interval + "}");
  for (size_t i = 0; i < GetParam().shows.size(); ++i)
    EXPECT_EQ(win(static_cast<int>(i)), GetParam().shows[i]) << "level " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, IntervalValues,
                         ::testing::Values(IntervalCase{"0", {true, true, true}},
                                           IntervalCase{"1", {true, true, true}},
                                           IntervalCase{"\"2\"", {true, false, true, false}},
                                           IntervalCase{"\"abc\"", {true, true}}),
                         testsupport::PrintedName());

// An absent parameter never holds an ad back: no lowest level, no interval and no cooling time
// means a show each time. The log line confirms that the cooling check passed because nothing was
// set.
TEST_F(PacingTest, NoParametersShowAtEveryLevelEnd) {
  setUp("{}");
  EXPECT_TRUE(win(0));
  EXPECT_TRUE(win(1));
  EXPECT_TRUE(logged("ifAdvertShowCooled not set return true levelend_it"));
}

struct CoolingCase {
  double secondsAfterShow;
  bool shown;
};

void PrintTo(const CoolingCase& c, std::ostream* os) {
  *os << c.secondsAfterShow << " s after a show" << (c.shown ? " shown" : " not shown");
}

class CoolingEdge : public PacingTest, public ::testing::WithParamInterface<CoolingCase> {};

// The elapsed time is cut to whole seconds and must exceed the cooling time. So 60.9 s counts as
// 60, which is not more than 60, while 61 passes.
TEST_P(CoolingEdge, SixtySecondsAreNotEnoughSixtyOneAre) {
  setUp(R"({"advertparam_levelend_it_levelcoolingtime":60})");
  ASSERT_TRUE(win(0));  // the first check after launch always passes
  EXPECT_TRUE(logged("ifAdvertShowCooled first check return true levelend_it"));
  advanceSeconds(GetParam().secondsAfterShow);
  EXPECT_EQ(win(1), GetParam().shown);
  if (!GetParam().shown) {
    // A refusal by the cooling time does not start a new interval; it leaves 1, which the next
    // level end uses up.
    EXPECT_EQ(countdown(), 1);  // due again at the very next level end
    EXPECT_TRUE(logged("ifAdvertShowCooled elapse 60 seconds coolingtime 60"));
    // One more second makes 61 or 61.9 since the show, and both pass. This also proves that the
    // refused check did not restart the cooling time, or only one second would have elapsed.
    advanceSeconds(1);
    EXPECT_TRUE(win(2));
  }
}

// The rows sit on both sides of the edge, with one far beyond it.
INSTANTIATE_TEST_SUITE_P(Cases, CoolingEdge,
                         ::testing::Values(CoolingCase{60, false}, CoolingCase{60.9, false},
                                           CoolingCase{61, true}, CoolingCase{3600, true}),
                         testsupport::PrintedName());

// After 5 of 600 seconds the second level end is refused. Emptying the table makes the next check
// a first one, which passes although the clock has not moved.
TEST_F(PacingTest, CoolingIsInMemoryOnlySoARestartPassesTheFirstCheck) {
  setUp(R"({"advertparam_levelend_it_levelcoolingtime":600})");
  ASSERT_TRUE(win(0));
  advanceSeconds(5);
  EXPECT_FALSE(win(1));
  KEMBManager::state().m_advertCoolingTimeTable.reset();  // a new launch
  EXPECT_TRUE(win(2));
}

// While no ad is ready the countdown is not set back to 3 but goes on below zero, so the placement
// stays due and the first level end with an ad shows it.
TEST_F(PacingTest, DueWithoutAnAdLoadsAndKeepsCountingDown) {
  setUp(R"({"advertparam_levelend_it_levelinterval":3})", false);
  const std::vector<int32_t> expected = {-2, -3, -4};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FALSE(win(static_cast<int>(i)));
    EXPECT_EQ(countdown(), expected[i]);
  }
  // Each due level end reports a load, but only the first reaches the network, because that load
  // is still unanswered.
  EXPECT_EQ(count("ADSHOW_levelend_it_load"), 3u);
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.load").size(), 1u);  // still loading
  TopOnClient::instance().interstitial().deliverLoaded("it");
  EXPECT_TRUE(win(3));
  EXPECT_EQ(countdown(), 3);
}

// Another decrement at INT32_MIN would overflow a signed integer, and a wrap to a large positive
// value would keep the ad from being due. The value must stay where it is.
TEST_F(PacingTest, CountdownDoesNotWrapAroundWhileNoAdComes) {
  setUp("{}", false);
  KEMBUtil::setPreferenceInt(kCountdown, INT32_MIN);
  EXPECT_FALSE(win(0));
  EXPECT_EQ(countdown(), INT32_MIN);
}

// No duration is passed to levelSuccess, so it is measured from levelStart: 5.12 s on the fake
// clock are reported as 5120 milliseconds. The game_status is 0 for the start and 1 for the
// success.
TEST_F(PacingTest, FirstBoardEventsInOrder) {
  setUp(R"({"advertparam_levelend_it_lowerlevel":0})");
  KEMBManager::levelStart(nullptr, std::string("0"), 0, std::string("0"));
  advanceSeconds(5.12);
  KEMBManager::levelSuccess(nullptr, std::string("0"), 0, std::nullopt, std::string("0"), true);
  const std::vector<std::string> names = eventNames();
  const std::vector<std::string> expectedPrefix = {"um_plus_game_level", "level0_enter",
                                                   "um_plus_game_level", "level0_success",
                                                   "iner_arrive",        "ADSHOW_levelend_it_show"};
  // Guards the begin() + 6 below, which would run past the end of a shorter list.
  ASSERT_GE(names.size(), expectedPrefix.size());
  // Only the first six names are compared in order; whatever follows is left open, except that
  // "iner_trigger" comes last.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), expectedPrefix);
  EXPECT_EQ(names.back(), "iner_trigger");
  EXPECT_EQ(params("um_plus_game_level"),
            (std::vector<std::string>{
                "reporter,unity|game_level,0|game_status,0|game_duration,0|game_user_level,0",
                "reporter,unity|game_level,0|game_status,1|game_duration,5120|game_user_level,0"}));
  EXPECT_EQ(params("level0_enter"), std::vector<std::string>{"reporter,unity"});
  EXPECT_TRUE(logged("levelsuccess level 0 duration 5120 ifShowAd True"));
}

// Loading at the level's start gives the network the length of the level to answer before the ad
// can be due.
TEST_F(PacingTest, LevelStartLoadsTheLevelEndPlacementWhenNotReady) {
  setUp("{}", false);
  KEMBManager::levelStart(nullptr, std::string("3"), 3, std::string("0"));
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.load").size(), 1u);
  EXPECT_EQ(KEMBManager::state().m_levelNum, 3);
}

// The level name is missing here, so the last started level 7 is used and not the number 4 passed
// beside it. With the ad flag false the pacing is not entered at all: no arrival event and no
// countdown written.
TEST_F(PacingTest, SuccessWithoutLevelUsesTheLastStartedLevel) {
  setUp("{}");
  KEMBManager::levelStart(nullptr, std::string("7"), 7, std::string("0"));
  KEMBManager::levelSuccess(nullptr, std::nullopt, 4, std::nullopt, std::string("0"), false);
  EXPECT_EQ(count("level7_success"), 1u);
  EXPECT_TRUE(logged("levelsuccess level 7 duration 0 ifShowAd False"));
  EXPECT_EQ(count("iner_arrive"), 0u);
  EXPECT_EQ(countdown(), std::nullopt);
}

// Levels keep counting past the last board: the start times kept stay bounded, the latest are
// kept, and the oldest go first.
TEST_F(PacingTest, LevelStartTimesStayBoundedOverManyLevels) {
  setUp("{}");
  for (int level = 0; level < 5000; ++level) {
    // Gives each start its own time, so that every kept entry has a duration that identifies it.
    advanceSeconds(1);  // a second per board
    KEMBManager::levelStart(nullptr, std::to_string(level), level, std::string("0"));
  }
  ASSERT_TRUE(KEMBManager::state().m_levelTimeDic);
  EXPECT_EQ(KEMBManager::state().m_levelTimeDic->size(), Kemb::KEMBManagerState::kMaxLevelStarts);
  advanceSeconds(3);
  EXPECT_EQ(KEMBManager::getLevelDuration("4999"), "3000");
  // The oldest kept level started kMaxLevelStarts - 1 seconds before level 4999, and 3 more have
  // passed. With a limit of 100, for example, that would be level 4900 and 102 seconds, hence the
  // + 2.
  EXPECT_EQ(KEMBManager::getLevelDuration(std::to_string(5000 - Kemb::KEMBManagerState::kMaxLevelStarts)),
            std::to_string((Kemb::KEMBManagerState::kMaxLevelStarts + 2) * 1000));
  // One level older than the last kept one. A level without a stored start yields "0", not an
  // error.
  EXPECT_EQ(KEMBManager::getLevelDuration(std::to_string(4999 - Kemb::KEMBManagerState::kMaxLevelStarts)),
            "0")
      << "the oldest start went";
}

// Level 9 was never started, so its duration is reported as 0. A loss is sent as game_status -1.
TEST_F(PacingTest, FailureReportsLostAndItsDuration) {
  setUp("{}");
  KEMBManager::levelFailure(nullptr, std::string("9"), 9, std::nullopt, std::string("2"), false);
  EXPECT_EQ(params("um_plus_game_level"),
            std::vector<std::string>{
                "reporter,unity|game_level,9|game_status,-1|game_duration,0|game_user_level,2"});
  EXPECT_EQ(count("level9_fail"), 1u);
  EXPECT_TRUE(logged("levelfailure level 9 duration 0 ifShowAd False"));
}

// Both calls answer false while the ad is missing, since they tell whether it is ready now and not
// whether a load was begun.
TEST_F(PacingTest, ShowOrLoadAndLoadIfNot) {
  setUp("{}", false);
  EXPECT_FALSE(KEMBManager::showOrLoadAdvertment("levelend_it", nullptr, nullptr));
  EXPECT_EQ(eventNames().front(), "ADSHOW_levelend_it_load");
  EXPECT_FALSE(KEMBManager::loadAdvertmentIfNot("levelend_it", nullptr, nullptr));
  TopOnClient::instance().interstitial().deliverLoaded("it");
  // Clears the recorded calls, so that the empty list below proves that a ready placement is not
  // loaded again. The delivered ad survives this, as the next call returns true.
  AdSimulator::instance().reset();
  EXPECT_TRUE(KEMBManager::loadAdvertmentIfNot("levelend_it", nullptr, nullptr));
  EXPECT_TRUE(AdSimulator::instance().calls("TopOn", "interstitial.load").empty());
  EXPECT_TRUE(logged("isLoadAdvertment placement levelend_it return True"));
}

// Each of the four operations logs the unknown name and answers false, but only
// showOrLoadAdvertment reports an event, because it falls through to loading.
TEST_F(PacingTest, UnknownPlacementAndNoManager) {
  setUp("{}");
  EXPECT_FALSE(KEMBManager::isLoadAdvertment("nowhere"));
  EXPECT_FALSE(KEMBManager::showAdvertment("nowhere", nullptr, nullptr));
  EXPECT_FALSE(KEMBManager::closeAdvertment("nowhere"));
  EXPECT_FALSE(KEMBManager::showOrLoadAdvertment("nowhere", nullptr, nullptr));
  EXPECT_EQ(eventNames(), std::vector<std::string>{"ADSHOW_nowhere_load"});
  EXPECT_GE(loggedCount("can not find placement name nowhere"), 4u);
  // Has to come last, as the checks above need a manager.
  KEMBManager::state().m_adManager = nullptr;  // before init: answers false, nothing breaks
  EXPECT_FALSE(KEMBManager::loadAdvertment("levelend_it", nullptr, nullptr));
}

// Being a component lets the listener sit on a scene object, where the facade can find it when it
// is handed only that object.
class ListenerComponent : public engine::Component, public RecordingAdvertListener {};

TEST_F(PacingTest, ListenerIsTakenFromTheSceneObject) {
  setUp("{}", false);
  engine::World world;
  engine::GameObject* go = world.CreateObject("Hint");
  auto* listener = go->AddComponent<ListenerComponent>();
  EXPECT_TRUE(KEMBManager::loadAdvertment("levelend_it", go, nullptr));
  TopOnClient::instance().interstitial().deliverLoaded("it");
  EXPECT_EQ(listener->events, std::vector<std::string>{"onAdLoaded 3 levelend_it"});
}

// The placement keeps the game's listener past the call; a listener that dies with its scene object
// must not be called afterwards (it would be freed memory), and a later listener takes its place.
TEST_F(PacingTest, ListenerDestroyedWithItsObjectIsNoLongerCalled) {
  // Writes into a list owned by the test, as its own members are gone once the object is
  // destroyed. The name tells which of the two listeners was called.
  struct Journal : engine::Component, Kemb::AdvertListener {
    std::vector<std::string>* out;
    std::string name;
    Journal(std::vector<std::string>* o, std::string n) : out(o), name(std::move(n)) {}
    void onAdLoaded(int32_t, const std::string& p) override { out->push_back(name + " loaded " + p); }
    void onAdShowed(int32_t, const std::string& p) override { out->push_back(name + " showed " + p); }
    void onAdClicked(int32_t, const std::string&) override {}
    void onAdRewarded(int32_t, const std::string&) override {}
    void onAdError(int32_t, const std::string&, const std::optional<std::string>&) override {}
    void onAdFinished(int32_t, const std::string&) override {}
  };
  setUp("{}", false);
  std::vector<std::string> heard;  // outlives the listeners
  engine::World world;
  engine::GameObject* go = world.CreateObject("Hint");
  go->AddComponent<Journal>(&heard, "first");
  ASSERT_TRUE(KEMBManager::loadAdvertment("levelend_it", go, nullptr));
  // A frame is stepped after Destroy so that the removal has gone through before the network
  // answers.
  world.Destroy(go);
  world.Step(0.02f);
  TopOnClient::instance().interstitial().deliverLoaded("it");
  EXPECT_TRUE(heard.empty());
  // The placement must have let go of the pointer itself, not merely have skipped one call.
  EXPECT_EQ(Kemb::AdvertManager::Instance()->getPlacement(std::string("levelend_it"))->listener(), nullptr);

  engine::GameObject* next = world.CreateObject("Hint2");
  next->AddComponent<Journal>(&heard, "second");
  // The ad delivered without a listener is still usable. The second listener hears only the show,
  // because the load was answered before it was attached.
  ASSERT_TRUE(KEMBManager::showAdvertment("levelend_it", next, nullptr));
  TopOnClient::instance().interstitial().deliverShow("it");
  EXPECT_EQ(heard, std::vector<std::string>{"second showed levelend_it"});
}

// The format is a placement name, a bar and an integer. The name is returned through the second
// argument, the number as the result.
TEST_F(PacingTest, CallbackParamParsing) {
  std::optional<std::string> placement;
  EXPECT_EQ(KEMBManager::parseAdvertParam(std::string("levelend_it|3"), placement), 3);
  EXPECT_EQ(placement, "levelend_it");
  EXPECT_EQ(KEMBManager::getPlacementByCallbackParam(std::string("levelend_it|3")), "levelend_it");
  EXPECT_EQ(KEMBManager::getPlacementByCallbackParam(std::string("gethint_rv")), "gethint_rv");
  EXPECT_EQ(KEMBManager::getPlacementByCallbackParam(std::nullopt), std::nullopt);
  // Without a bar the whole text is the placement and the number is -1.
  EXPECT_EQ(KEMBManager::parseAdvertParam(std::string("gethint_rv"), placement), -1);
  EXPECT_EQ(placement, "gethint_rv");
  // A value that is not an integer gives 0 and a log line, so a result of 0 alone does not prove
  // that a 0 was sent.
  EXPECT_EQ(KEMBManager::parseAdvertParam(std::string("a|x"), placement), 0);
  EXPECT_TRUE(logged("parseAdvertParam value is not a decimal integer: x"));
  // Only the field between the first two bars is read: -2 is taken with its sign and the 9 is
  // ignored.
  EXPECT_EQ(KEMBManager::parseAdvertParam(std::string("a|-2|9"), placement), -2);
}

}  // namespace
