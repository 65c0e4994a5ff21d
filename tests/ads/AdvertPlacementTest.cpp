// Placements: controller building and its refusals, the priority, rotation and random show
// policies (rotation remembered across a restart), the launch gate, the show flag, and the relay
// of controller events to the game's listener.
#include <gtest/gtest.h>

#include <set>

#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "sdk/KEMBUtil.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/Printers.h"

namespace {

using namespace adstest;
using namespace engine::adclients;
using Kemb::AdvertPlacement;
using Kemb::KEMBUtil;

// Gives the tests one placement, "levelend_it", filled with TopOn units, and reads results from
// two sides: the calls recorded by the simulator and the rotation index kept in the preferences.
class PlacementTest : public AdsTest {
 protected:
  // Makes a new manager whose only placement has one TopOn unit per id, in the given order, so the
  // index of an id is also the index of its controller. After nextLaunch() or freshSdk() call it
  // again instead of keeping the old pointer.
  AdvertPlacement* build(const std::string& playModel, const std::vector<std::string>& ids,
                         int launchTime = 0, bool show = true, const std::string& type = "Interstitial") {
    std::vector<nlohmann::json> ads;
    for (const auto& id : ids)
      ads.push_back(Ad("TopOn", id));
    makeManager(Doc({Place("levelend_it", type, ads, playModel, launchTime, show)}));
    return Kemb::AdvertManager::Instance()->getPlacement(std::string("levelend_it"));
  }
  // Asks for a load and then plays the network's answer for each id. The answers go through the
  // interstitial client alone, so this suits placements of the default type only.
  void loadAll(AdvertPlacement* p, const std::vector<std::string>& ids) {
    p->load(nullptr, nullptr);
    for (const auto& id : ids)
      TopOnClient::instance().interstitial().deliverLoaded(id);
  }
  // The ids shown, in order.
  std::vector<std::string> shownIds() {
    // Built from the simulator's record since its last reset(). Tests that care only about later
    // shows reset it first.
    std::vector<std::string> out;
    for (const auto& c : AdSimulator::instance().calls("TopOn", "interstitial.show"))
      out.push_back(c.unitId);
    return out;
  }
  // The key ends in the placement's name, so each placement has its own index. The tests read -1
  // as long as nothing has been stored.
  int32_t storedIndex() { return KEMBUtil::getPreferenceInt("last_show_index_levelend_it"); }
};

// show() goes through the units from index 0. A failed to load, so it is passed over and asked to
// load again. B at index 1 is loaded and is shown, and C, though loaded too, is not.
TEST_F(PlacementTest, PriorityShowsTheEarliestLoadedUnitAndReloadsTheOthers) {
  AdvertPlacement* p = build("Priority", {"A", "B", "C"});
  p->load(nullptr, nullptr);
  TopOnClient::instance().interstitial().deliverLoadFail("A", "1", "no fill");
  TopOnClient::instance().interstitial().deliverLoaded("B");
  TopOnClient::instance().interstitial().deliverLoaded("C");
  // Clears the loads recorded so far, so that the first load found afterwards is the one made by
  // show(). The units stay loaded, as the show below needs.
  AdSimulator::instance().reset();
  EXPECT_TRUE(p->show(nullptr, nullptr));
  EXPECT_EQ(shownIds(), std::vector<std::string>{"B"});
  EXPECT_TRUE(logged("KEMBMSG AdvertPlacement adver AdvertPlacement show get show index 0"));
  EXPECT_TRUE(logged("AdvertPlacement show index 0 Loaded false"));
  // at(0) throws when no load was recorded, so a missing reload fails the test instead of reading
  // past the end.
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.load").at(0).unitId, "A");
  EXPECT_EQ(p->lastIndex(), 1);
  EXPECT_EQ(storedIndex(), -1);  // only rotation writes the index
}

// Each show stores the index of the show before it, not its own. Showing A (index 0) leaves -1,
// showing B stores 0, showing C stores 1, and the wrap back to A stores 2.
TEST_F(PlacementTest, RotationWalksTheUnitsAndStoresTheIndexLazily) {
  AdvertPlacement* p = build("Rotate", {"A", "B", "C"});
  loadAll(p, {"A", "B", "C"});
  const std::vector<std::pair<std::string, int32_t>> steps = {{"A", -1}, {"B", 0}, {"C", 1}, {"A", 2}};
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_TRUE(p->show(nullptr, nullptr));
    EXPECT_EQ(shownIds().back(), steps[i].first) << "show " << i;
    EXPECT_EQ(storedIndex(), steps[i].second) << "show " << i;
  }
}

// stored is the index left by an earlier process, and firstShown the unit that the next process
// has to begin with.
struct RestartCase {
  int32_t stored;
  std::string firstShown;
};

void PrintTo(const RestartCase& c, std::ostream* os) {
  *os << "stored " << c.stored << " first shown " << c.firstShown;
}

class RotationAfterRestart : public PlacementTest, public ::testing::WithParamInterface<RestartCase> {};

// The index goes into the preferences before the restart and the placement is built after it, so
// the value has to survive the restart and be read back.
TEST_P(RotationAfterRestart, FirstShowContinuesAfterTheStoredIndex) {
  KEMBUtil::setPreferenceInt("last_show_index_levelend_it", GetParam().stored);
  platform_.restart();
  AdvertPlacement* p = build("Rotate", {"A", "B", "C"});
  loadAll(p, {"A", "B", "C"});
  ASSERT_TRUE(p->show(nullptr, nullptr));
  EXPECT_EQ(shownIds().back(), GetParam().firstShown);
}

// With three units, 0 leads to B and 1 to C, while 2 wraps round to A. An index past the end, such
// as 5 left by a longer unit list, begins at A, and so does -1.
INSTANTIATE_TEST_SUITE_P(Cases, RotationAfterRestart,
                         ::testing::Values(RestartCase{0, "B"}, RestartCase{1, "C"}, RestartCase{2, "A"},
                                           RestartCase{5, "A"}, RestartCase{-1, "A"}),
                         testsupport::PrintedName());

// Follows from the lazy storing above: after A and B only A's index 0 is stored, so the next
// process goes on with index 1 and shows B a second time.
TEST_F(PlacementTest, LastShowOfAProcessIsNotStoredSoTheNextProcessRepeatsIt) {
  AdvertPlacement* p = build("Rotate", {"A", "B", "C"});
  loadAll(p, {"A", "B", "C"});
  p->show(nullptr, nullptr);  // A
  p->show(nullptr, nullptr);  // B, stores 0
  EXPECT_EQ(storedIndex(), 0);
  nextLaunch();
  p = build("Rotate", {"A", "B", "C"});
  loadAll(p, {"A", "B", "C"});
  // Without this the list would still begin with what was shown before the new launch.
  AdSimulator::instance().reset();
  p->show(nullptr, nullptr);
  EXPECT_EQ(shownIds(), std::vector<std::string>{"B"});
}

// With a single unit each of the 20 draws has to be index 0, which the log shows.
TEST_F(PlacementTest, RandomPolicyPicksEveryIndexAndOneUnitAlwaysZero) {
  AdvertPlacement* one = build("Random", {"A"});
  loadAll(one, {"A"});
  for (int i = 0; i < 20; ++i)
    one->show(nullptr, nullptr);
  EXPECT_EQ(loggedCount("AdvertPlacement show get show index 0"), 20u);

  // The second half needs a manager of its own, with a three-unit placement under the same name.
  freshSdk();
  AdvertPlacement* three = build("Random", {"A", "B", "C"});
  loadAll(three, {"A", "B", "C"});
  AdSimulator::instance().reset();
  // With an even draw, one given unit would be missed 90 times in a row with a chance of (2/3)^90,
  // about 1 in 10^16, so a missing unit points to the policy and not to luck.
  for (int i = 0; i < 90; ++i)
    three->show(nullptr, nullptr);
  auto ids = shownIds();
  std::set<std::string> seen(ids.begin(), ids.end());
  EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C"}));
}

// The random policy draws from the platform's seeded generator: the seed repeats the choices.
TEST_F(PlacementTest, RandomPolicyFollowsTheSeed) {
  AdvertPlacement* p = build("Random", {"A", "B", "C"});
  loadAll(p, {"A", "B", "C"});
  // Configures the seed first, then clears the record and shows 16 times, so the result holds only
  // the choices made under that seed. The placement is not rebuilt in between, and its units stay
  // loaded.
  auto choices = [&](uint64_t seed) {
    engine::adclients::AdSimSettings s = AdSimulator::instance().settings();
    s.seed = seed;
    AdSimulator::configure(s);
    AdSimulator::instance().reset();
    for (int i = 0; i < 16; ++i)
      p->show(nullptr, nullptr);
    return shownIds();
  };
  const auto first = choices(11);
  EXPECT_EQ(choices(11), first);
  // Three units over 16 shows allow 3^16, about 43 million sequences, so equal lists from two
  // seeds would mean that the seed is not used.
  EXPECT_NE(choices(12), first);
}

// launchTime is the gate written in the document, runCount the launch being simulated, and works
// the result expected of both load() and show().
struct GateCase {
  int launchTime;
  int32_t runCount;
  bool works;
};

void PrintTo(const GateCase& c, std::ostream* os) {
  *os << "launch time " << c.launchTime << " run " << c.runCount << (c.works ? " works" : " refused");
}

class LaunchGate : public PlacementTest, public ::testing::WithParamInterface<GateCase> {};

// The run count is set after the placement is built, so the gate has to be checked at each call
// and not at creation. The unit is reported loaded even when load() was refused, so it is the gate
// that makes show() fail.
TEST_P(LaunchGate, RefusesBeforeTheValidLaunch) {
  const GateCase c = GetParam();
  AdvertPlacement* p = build("Priority", {"A"}, c.launchTime);
  KEMBUtil::AppRunCount(c.runCount);
  EXPECT_EQ(p->load(nullptr, nullptr), c.works);
  TopOnClient::instance().interstitial().deliverLoaded("A");
  EXPECT_EQ(p->show(nullptr, nullptr), c.works);
  const std::string counts = " with invalid launch time, validtime " + std::to_string(c.launchTime) +
                             " launchtimes " + std::to_string(c.runCount);
  // load() logs its refusal under the name loadAndShow. Both messages must also be absent when the
  // gate lets the call through.
  EXPECT_EQ(logged("AdvertPlacement loadAndShow" + counts), !c.works);
  EXPECT_EQ(logged("AdvertPlacement show" + counts), !c.works);
}

// The gate itself counts as valid: with launch time 3, run 2 is refused and run 3 works. Zero and
// negative gates let even run 0 through.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchGate,
                         ::testing::Values(GateCase{3, 1, false}, GateCase{3, 2, false}, GateCase{3, 3, true},
                                           GateCase{3, 7, true}, GateCase{0, 0, true}, GateCase{-2, 0, true}),
                         testsupport::PrintedName());

// The flag guards only the calls that would bring an ad up. Asking for the state and closing still
// work, so a banner can be taken down while its placement is switched off.
TEST_F(PlacementTest, ShowFlagOffRefusesLoadAndShowButNotIsLoadedOrClose) {
  makeManager(Doc({Place("banner_position", "Banner", {Ad("Admob", "ban")}, "Priority", 0, false)}));
  AdvertPlacement* p = Kemb::AdvertManager::Instance()->getPlacement(std::string("banner_position"));
  RecordingAdvertListener listener;
  EXPECT_FALSE(p->load(nullptr, &listener));
  EXPECT_FALSE(p->loadAndShow(nullptr, &listener));
  EXPECT_FALSE(p->show(nullptr, &listener));
  EXPECT_EQ(p->listener(), nullptr);  // a refused call keeps the listener unchanged
  // load() and loadAndShow() share one message, hence 2; show() has its own.
  EXPECT_EQ(loggedCount("AdvertPlacement loadAndShow with ifShow false"), 2u);
  EXPECT_TRUE(logged("AdvertPlacement show with ifShow false"));
  EXPECT_TRUE(p->isLoaded());  // an AdMob banner unit does not depend on a load
  EXPECT_TRUE(p->close());
}

// AdMob gets no controller for the splash type, so the placement exists but is empty. Loading and
// showing fail with a log line each, while close() reports success because there is nothing left
// to close.
TEST_F(PlacementTest, PlacementWithoutControllers) {
  makeManager(Doc({Place("splash_position", "Splash", {Ad("Admob", "s")})}));
  AdvertPlacement* p = Kemb::AdvertManager::Instance()->getPlacement(std::string("splash_position"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->controllerCount(), 0u);
  EXPECT_TRUE(logged("addAdvertController Admob unknow type 1"));
  EXPECT_FALSE(p->isLoaded());
  EXPECT_FALSE(p->load(nullptr, nullptr));
  EXPECT_TRUE(logged("load no controller "));
  EXPECT_FALSE(p->show(nullptr, nullptr));
  EXPECT_TRUE(logged("isLoaded no controller "));
  EXPECT_TRUE(logged("AdvertPlacement show isLoaded false"));
  EXPECT_TRUE(p->close());
}

// Five entries, of which only "ok" becomes a controller. The first lacks a source; GDT and Nope
// name vendors that the document does not list; vivo is listed, but no controller exists for it. A
// refused entry does not keep the later ones from being built.
TEST_F(PlacementTest, ControllerRefusals) {
  nlohmann::json doc = Doc({Place("levelend_it", "Interstitial",
                                  {{{"adid", "x"}, {"loadSecond", 0}, {"showTimes", 0}},
                                   Ad("GDT", "g"),
                                   Ad("vivo", "v"),
                                   Ad("TopOn", "ok"),
                                   Ad("Nope", "n")})});
  // Has to be added before the manager is made. Even marked notinit, the entry counts as a listed
  // vendor, so vivo passes that check and reaches the "unknow source" refusal.
  doc["vendorList"].push_back(Vendor("vivo", "vivo-app", true));
  makeManager(doc);
  AdvertPlacement* p = Kemb::AdvertManager::Instance()->getPlacement(std::string("levelend_it"));
  EXPECT_EQ(p->controllerCount(), 1u);
  EXPECT_TRUE(logged("addAdvertController param invalid"));
  EXPECT_EQ(loggedCount("addAdvertController not init"), 2u);  // GDT and Nope have no vendor entry
  EXPECT_TRUE(logged("addAdvertController unknow source vivo"));
}

// The units of a FullVideo placement are driven as interstitials, but the game's listener is given
// the placement's own type, 6, and not the controller's.
TEST_F(PlacementTest, EventsAreRelayedWithThePlacementTypeAndName) {
  makeManager(Doc({Place("full", "FullVideo", {Ad("TopOn", "A"), Ad("Admob", "B")})}));
  AdvertPlacement* p = Kemb::AdvertManager::Instance()->getPlacement(std::string("full"));
  ASSERT_EQ(p->controllerCount(), 2u);
  EXPECT_EQ(p->controller(0)->type(), Kemb::AdvertManager::ADTYPE_INTERSTITIAL);
  RecordingAdvertListener first, second;
  p->load(nullptr, nullptr);
  TopOnClient::instance().interstitial().deliverLoaded("A");  // before any listener: logged only
  EXPECT_TRUE(logged(" placement full onAdLoaded"));
  p->show(nullptr, &first);
  // Calls the listener registered with the client directly, so each event arrives exactly when the
  // test wants it.
  auto* l = TopOnClient::instance().interstitial().listener();
  l->onInterstitialAdShow("A", {});
  p->show(nullptr, &second);  // events of every unit go to the new listener from now on
  l->onInterstitialAdClick("A", {});
  // A load failure does not reach the game's listener: the expected list has no entry for it. It
  // is kept in lastError() and logged.
  l->onInterstitialAdLoadFail("A", "1", "gone");
  l->onInterstitialAdClose("A", {});
  EXPECT_EQ(first.events, std::vector<std::string>{"onAdShowed 6 full"});
  EXPECT_EQ(second.events, (std::vector<std::string>{"onAdClicked 6 full", "onAdFinished 6 full"}));
  EXPECT_EQ(p->lastError(), "gone");
  EXPECT_TRUE(logged(" placement full onAdError gone"));
}

// rewarded() turns true on the network's reward callback, not on loading. The game's listener gets
// the type, 5, and the placement name only.
TEST_F(PlacementTest, RewardSetsTheFlagAndIsRelayedWithoutItsMessage) {
  makeManager(Doc({Place("gethint_rv", "RewardVideo", {Ad("TopOn", "R")})}));
  AdvertPlacement* p = Kemb::AdvertManager::Instance()->getPlacement(std::string("gethint_rv"));
  RecordingAdvertListener listener;
  p->load(nullptr, &listener);
  EXPECT_FALSE(p->rewarded());
  TopOnClient::instance().rewardedVideo().listener()->onReward("R", {});
  EXPECT_TRUE(p->rewarded());
  EXPECT_EQ(listener.events, std::vector<std::string>{"onAdRewarded 5 gethint_rv"});
}

// Unlike show(), which picks one unit, loadAndShow() marks each controller as waiting to show. The
// first answer to arrive, here from T, leads to a show at once, although T is second in the list.
TEST_F(PlacementTest, LoadAndShowGoesToEveryUnit) {
  makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("Admob", "M"), Ad("TopOn", "T")})}));
  AdvertPlacement* p = Kemb::AdvertManager::Instance()->getPlacement(std::string("levelend_it"));
  EXPECT_TRUE(p->loadAndShow(nullptr, nullptr));
  EXPECT_TRUE(p->controller(0)->loadAndShowPending());
  EXPECT_TRUE(p->controller(1)->loadAndShowPending());
  TopOnClient::instance().interstitial().deliverLoaded("T");
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.show").size(), 1u);
}

}  // namespace
