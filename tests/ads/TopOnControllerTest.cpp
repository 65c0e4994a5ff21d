// TopOn controllers: callbacks reach the controllers whose unit id they name (one shared listener
// per service), the mapping of callbacks to ad events with their report strings, banner position
// and size, and the readiness kept by the controller's own state.
#include <gtest/gtest.h>

#include <functional>

#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/AdClientPrinters.h"

namespace {

using namespace adstest;
using namespace engine::adclients;
using namespace Kemb::advertisement::TopOn;
using Kemb::AdvertBaseController;

// Controllers built in a test register for the shared TopOn client's callbacks, and the tests then
// play the network's part by delivering those callbacks by hand. Controllers receive the address
// of listener_, which as a fixture member outlives every controller local to a test body.
class TopOnTest : public AdsTest {
 protected:
  TopOnClient& client() { return TopOnClient::instance(); }
  RecordingControllerListener listener_;
};

// Both controllers sit on one interstitial service, so only the unit id in a callback decides
// which of them changes state and relays an event.
TEST_F(TopOnTest, EachInterstitialControllerHearsItsOwnPlacementId) {
  // Two placements with their own TopOn interstitial ids: the one built first is not starved.
  RecordingControllerListener first, second;
  AdvertTopOnInterstitialController a(Ad("TopOn", "idA"), "app", "desc", false);
  AdvertTopOnInterstitialController b(Ad("TopOn", "idB"), "app", "desc", false);
  // The service holds one listener. It is the router, not the controller built last, so building b
  // does not cut a off from its callbacks.
  EXPECT_EQ(client().interstitial().listener(), &AdvertTopOnRouter::instance());
  a.load(nullptr, &first);
  b.load(nullptr, &second);
  // Both loads are pending here. The callback names idA, so a goes to LOADED and relays one event
  // while b stays LOADING.
  client().interstitial().deliverLoaded("idA");
  EXPECT_EQ(a.state(), AdvertBaseController::STATE_LOADED);
  EXPECT_EQ(b.state(), AdvertBaseController::STATE_LOADING);
  EXPECT_EQ(first.events, std::vector<std::string>{"onAdLoaded"});
  EXPECT_TRUE(second.events.empty());
  // The failure names idB, so it must leave a's LOADED state alone. Routing by service instead of
  // by id would turn both into errors.
  client().interstitial().deliverLoadFail("idB", "4001", "no fill");
  EXPECT_EQ(a.state(), AdvertBaseController::STATE_LOADED);
  EXPECT_EQ(b.state(), AdvertBaseController::STATE_ERROR);
  client().interstitial().deliverLoaded("other");  // an id no controller has: nobody hears it
  EXPECT_EQ(first.events.size(), 1u);
}

// Each controller asks the network itself, hence two load calls, but a single callback for the
// shared id marks both as loaded. A router that stopped at the first match would leave b waiting.
TEST_F(TopOnTest, ControllersOfTheSameIdAllHearIt) {
  AdvertTopOnRewardedVideoController a(Ad("TopOn", "rv"), "app", "desc", false);
  AdvertTopOnRewardedVideoController b(Ad("TopOn", "rv"), "app", "desc", false);
  a.load(nullptr, nullptr);
  b.load(nullptr, nullptr);
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "rewarded.load").size(), 2u);
  client().rewardedVideo().deliverLoaded("rv");
  EXPECT_TRUE(a.Loaded());
  EXPECT_TRUE(b.Loaded());
}

TEST_F(TopOnTest, ControllerGoneIsNotCalled) {
  auto a = std::make_unique<AdvertTopOnBannerController>(Ad("TopOn", "b1"), "app", "desc", false);
  a->load(nullptr, &listener_);
  // Destroying the controller has to take it out of the router, which would otherwise call through
  // a dangling pointer on the next delivery. listener_ is still alive, so anything relayed would
  // be seen in its events.
  a.reset();
  client().banner().deliverLoaded("b1");  // must not reach the destroyed controller
  EXPECT_TRUE(listener_.events.empty());
}

// One callback and the report it must cause. An empty value means the report ends after the event
// name, with no event-value part.
struct Mapping {
  std::string name;
  std::function<void(TopOnClient&)> deliver;
  std::string tag;
  std::string eventName;
  std::optional<std::string> value;
};

// Runs the cases in order against the controllers the caller has built, which must use the unit id
// u1 because the expected string contains it. The close case of an interstitial, for example,
// gives "reporter,unity|ad-id,u1|event-name,onAdClosed|event-value,AdClosed". Only the first
// report after each callback is compared.
void checkMappings(const std::vector<Mapping>& cases, testsupport::RecordingHost& host) {
  for (const Mapping& m : cases) {
    // Without clearing, front() would still be the report of the first case or of an earlier load.
    host.clear();
    m.deliver(TopOnClient::instance());
    ASSERT_FALSE(host.events().empty()) << m.name;
    std::string expected = "reporter,unity|ad-id,u1|event-name," + m.eventName;
    // The comparison is exact, so a report that carries an unexpected event-value fails as surely
    // as one that lacks it.
    if (m.value)
      expected += "|event-value," + *m.value;
    EXPECT_EQ(host.events().front().name, m.tag) << m.name;
    EXPECT_EQ(host.events().front().param, expected) << m.name;
  }
}

// The counterpart of checkMappings: each callback must add no report at all. The host is cleared
// first, so reports made while setting up do not count.
void checkSilent(const std::vector<std::pair<std::string, std::function<void(TopOnClient&)>>>& cases,
                 testsupport::RecordingHost& host) {
  for (const auto& [name, deliver] : cases) {
    host.clear();
    deliver(TopOnClient::instance());
    EXPECT_TRUE(host.events().empty()) << name;
  }
}

TEST_F(TopOnTest, InterstitialCallbackMapping) {
  AdvertTopOnInterstitialController ctl(Ad("TopOn", "u1"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  // Callbacks called straight on this listener still carry the unit id, so they are routed to ctl
  // just as delivered ones are.
  auto* l = client().interstitial().listener();
  checkMappings(
      {
          {"load",
           [](auto& c) { c.interstitial().deliverLoaded("u1"); },
           "TopOn-Interstitial",
           "onAdReady",
           {}},
          {"show", [l](auto&) { l->onInterstitialAdShow("u1", {}); }, "TopOn-Interstitial", "onAdShow", {}},
          {"click",
           [l](auto&) { l->onInterstitialAdClick("u1", {}); },
           "TopOn-Interstitial",
           "onAdClick",
           {}},
          {"close", [l](auto&) { l->onInterstitialAdClose("u1", {}); }, "TopOn-Interstitial", "onAdClosed",
           "AdClosed"},
          {"fail", [l](auto&) { l->onInterstitialAdLoadFail("u1", "4001", "Return Ad is empty."); },
           "TopOn-Interstitial", "onAdFailed", "Return Ad is empty."},
      },
      *host_);
  // The mapping cases end with a load failure, which leaves the controller in the error state.
  // Loading again brings it back to LOADED, so the check after the silent callbacks can show that
  // they did not change it.
  ctl.load(nullptr, nullptr);
  client().interstitial().deliverLoaded("u1");
  checkSilent({{"failed to show", [l](auto&) { l->onInterstitialAdFailedToShow("u1"); }},
               {"video start", [l](auto&) { l->onInterstitialAdStartPlayingVideo("u1", {}); }},
               {"video end", [l](auto&) { l->onInterstitialAdEndPlayingVideo("u1", {}); }},
               {"video fail", [l](auto&) { l->onInterstitialAdFailedToPlayVideo("u1", "7", "decode"); }}},
              *host_);
  EXPECT_EQ(ctl.state(), AdvertBaseController::STATE_LOADED);  // show failures change nothing
  // The playback failure makes no report, so the log line is where its code and message can be
  // found.
  EXPECT_TRUE(logged("Developer callback onInterstitialAdFailedToPlayVideo :u1--code:7--msg:decode"));
}

// Failing to load and failing to play both become onAdFailed, and only the message in event-value
// tells them apart. A close is reported as onAdClosed even when the callback says no reward was
// earned.
TEST_F(TopOnTest, RewardedCallbackMapping) {
  AdvertTopOnRewardedVideoController ctl(Ad("TopOn", "u1"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  auto* l = client().rewardedVideo().listener();
  checkMappings(
      {
          {"load",
           [](auto& c) { c.rewardedVideo().deliverLoaded("u1"); },
           "TopOn-RewardVideo",
           "onAdReady",
           {}},
          {"start",
           [l](auto&) { l->onRewardedVideoAdPlayStart("u1", {}); },
           "TopOn-RewardVideo",
           "onAdShow",
           {}},
          {"click",
           [l](auto&) { l->onRewardedVideoAdPlayClicked("u1", {}); },
           "TopOn-RewardVideo",
           "onAdClick",
           {}},
          {"reward", [l](auto&) { l->onReward("u1", {}); }, "TopOn-RewardVideo", "onAdRewarded", {}},
          {"closed without reward", [l](auto&) { l->onRewardedVideoAdPlayClosed("u1", false, {}); },
           "TopOn-RewardVideo", "onAdClosed", "onRewardedVideoAdPlayClosed"},
          {"play fail", [l](auto&) { l->onRewardedVideoAdPlayFail("u1", "9", "expired"); },
           "TopOn-RewardVideo", "onAdFailed", "expired"},
          {"load fail", [l](auto&) { l->onRewardedVideoAdLoadFail("u1", "9", "no fill"); },
           "TopOn-RewardVideo", "onAdFailed", "no fill"},
      },
      *host_);
  // The end of playback is silent; the start and the close are the callbacks that make reports.
  checkSilent({{"play end", [l](auto&) { l->onRewardedVideoAdPlayEnd("u1", {}); }}}, *host_);
}

// Both ways of closing give onAdClosed, with the callback's name as the value to tell them apart.
// The load case comes first and shows the banner; the count of one at the end proves that no later
// callback shows it again.
TEST_F(TopOnTest, BannerCallbackMappingAndShowOnEveryLoad) {
  AdvertTopOnBannerController ctl(Ad("TopOn", "u1"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  auto* l = client().banner().listener();
  checkMappings(
      {
          {"load", [](auto& c) { c.banner().deliverLoaded("u1"); }, "TopOn-Banner", "onAdReady", {}},
          {"click", [l](auto&) { l->onAdClick("u1", {}); }, "TopOn-Banner", "onAdClick", {}},
          {"close", [l](auto&) { l->onAdClose("u1"); }, "TopOn-Banner", "onAdClosed", "onAdClose"},
          {"close button", [l](auto&) { l->onAdCloseButtonTapped("u1", {}); }, "TopOn-Banner", "onAdClosed",
           "onAdCloseButtonTapped"},
          {"fail", [l](auto&) { l->onAdLoadFail("u1", "2", "no fill"); }, "TopOn-Banner", "onAdFailed",
           "no fill"},
      },
      *host_);
  // A failed refresh is silent, unlike a failed load, which is reported as onAdFailed.
  checkSilent({{"impress", [l](auto&) { l->onAdImpress("u1", {}); }},
               {"refresh", [l](auto&) { l->onAdAutoRefresh("u1", {}); }},
               {"refresh fail", [l](auto&) { l->onAdAutoRefreshFail("u1", "3", "x"); }}},
              *host_);
  // The first completed load above showed the banner without loadAndShow.
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "banner.show").size(), 1u);
}

// The network's message goes into the report but its code does not. The code used here is long
// enough not to turn up in a report by chance.
TEST_F(TopOnTest, FailureCodeNeverReachesAReport) {
  AdvertTopOnInterstitialController ctl(Ad("TopOn", "u1"), "app", "desc", false);
  ctl.load(nullptr, nullptr);
  client().interstitial().deliverLoadFail("u1", "CODE-4242", "no fill");
  for (const auto& e : host_->events())
    EXPECT_EQ(e.param.find("CODE-4242"), std::string::npos);
}

// An empty position leaves the key out of the entry altogether; shownAt is the simulator's word
// for where the banner ended up.
struct PositionCase {
  std::optional<std::string> position;
  std::string shownAt;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PositionCase.
void PrintTo(const PositionCase& c, std::ostream* os) {
  *os << (c.position ? *c.position : std::string("no position")) << " shown at " << c.shownAt;
}

// TopOnTest already brings in the gtest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add a second one.
class BannerPosition : public TopOnTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(BannerPosition, TopCenterAtTheTopAnythingElseAtTheBottom) {
  nlohmann::json entry = Ad("TopOn", "u1");
  if (GetParam().position)
    entry["bannerPosition"] = *GetParam().position;
  AdvertTopOnBannerController ctl(entry, "app", "desc", false);
  ctl.load(nullptr, nullptr);
  client().banner().deliverLoaded("u1");
  auto shows = AdSimulator::instance().calls("TopOn", "banner.show");
  ASSERT_EQ(shows.size(), 1u);
  // The position is checked twice: in the show call the network received, and in what the
  // simulator has on screen afterwards.
  EXPECT_EQ(shows[0].detail, GetParam().shownAt);
  auto showing = AdSimulator::instance().showing();
  ASSERT_EQ(showing.size(), 1u);
  EXPECT_EQ(showing[0].position, GetParam().shownAt);
  ctl.close();
  EXPECT_TRUE(AdSimulator::instance().showing().empty());
}

// The match is exact and case-sensitive: "topcenter" falls to the bottom just as a missing
// position does.
INSTANTIATE_TEST_SUITE_P(Cases, BannerPosition,
                         ::testing::Values(PositionCase{"TopCenter", "Top"},
                                           PositionCase{"BottomCenter", "Bottom"},
                                           PositionCase{"topcenter", "Bottom"},
                                           PositionCase{std::nullopt, "Bottom"}),
                         testsupport::PrintedName());

TEST_F(TopOnTest, BannerLoadAsksForScreenWideBannerAndLoadAndShowShowsTwice) {
  AdvertTopOnBannerController ctl(Ad("TopOn", "u1"), "app", "desc", false);
  EXPECT_FALSE(ctl.Loaded());
  ctl.loadAndShow(nullptr, nullptr);
  auto loads = AdSimulator::instance().calls("TopOn", "banner.load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].detail, "720x200 px");  // no world: the default screen width
  client().banner().deliverLoaded("u1");
  // One completed load gives two show calls: the one a plain load makes as well, and the one
  // loadAndShow asked for.
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "banner.show").size(), 2u);
}

// Readiness is the controller's own state, and neither the show nor the close clears it. The
// second show is therefore accepted without a new load and reaches the network, which makes two
// calls.
TEST_F(TopOnTest, ConsumedInterstitialStaysLoadedUntilAReload) {
  AdvertTopOnInterstitialController ctl(Ad("TopOn", "u1", 0, 0), "app", "desc", false);
  ctl.load(nullptr, nullptr);
  client().interstitial().deliverLoaded("u1");
  EXPECT_TRUE(ctl.show(nullptr, nullptr));
  client().interstitial().deliverShow("u1");
  client().interstitial().deliverClose("u1");
  EXPECT_TRUE(ctl.Loaded());
  EXPECT_TRUE(ctl.show(nullptr, nullptr));
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.show").size(), 2u);
}

}  // namespace
