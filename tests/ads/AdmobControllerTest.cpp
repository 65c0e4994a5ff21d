// AdMob controllers: the unit ids they request, their ad objects, and the mapping of each ad-object
// event to an ad event with its exact report parameter string.
#include <gtest/gtest.h>

#include <functional>

#include "adclients/AdMobBannerView.h"
#include "adclients/AdMobClient.h"
#include "adclients/AdMobInterstitialAd.h"
#include "adclients/AdMobRewardedAd.h"
#include "adclients/AdSimulator.h"
#include "sdk/advertisement/admob/AdvertAdmobBannerController.h"
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/admob/AdvertAdmobRewardedVideoController.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/AdClientPrinters.h"

namespace {

using namespace adstest;
using namespace engine::adclients;
using namespace Kemb::advertisement::Admob;
using Kemb::AdvertBaseController;

// Drives the AdMob banner, interstitial and rewarded controllers through simulated ad objects and
// checks both outputs of an event: the report sent to the host and the relay to the controller
// listener. The tests call load() first, then fire deliver... on the object the controller
// exposes, because in manual mode no callback comes by itself. The three mapping tests share one
// row type and one checker. The later tests follow ad objects through refreshes, reloads and
// replacement, where the old object is kept in a local variable so it can still be examined.
class AdmobTest : public AdsTest {
 protected:
  RecordingControllerListener listener_;
};

struct UnitIdCase {
  bool debug;
  std::string banner, interstitial, rewarded;
};

void PrintTo(const UnitIdCase& c, std::ostream* os) {
  *os << (c.debug ? "debug build" : "release build");
}

class AdmobUnitIds : public AdmobTest, public ::testing::WithParamInterface<UnitIdCase> {};

// Each controller loads once, so entry 0 of its own call list is the request under test. at(0)
// throws when no load was recorded, which fails the test instead of reading past the end.
TEST_P(AdmobUnitIds, DebugModeRequestsThePublicTestUnits) {
  const UnitIdCase c = GetParam();
  AdvertAdmobBannerController b(Ad("Admob", "my/banner"), "app", "desc", c.debug);
  AdvertAdmobInterstitialController i(Ad("Admob", "my/inter"), "app", "desc", c.debug);
  AdvertAdmobRewardedVideoController r(Ad("Admob", "my/reward"), "app", "desc", c.debug);
  b.load(nullptr, nullptr);
  i.load(nullptr, nullptr);
  r.load(nullptr, nullptr);
  EXPECT_EQ(AdSimulator::instance().calls("Admob", "banner.load").at(0).unitId, c.banner);
  EXPECT_EQ(AdSimulator::instance().calls("Admob", "interstitial.load").at(0).unitId, c.interstitial);
  EXPECT_EQ(AdSimulator::instance().calls("Admob", "rewarded.load").at(0).unitId, c.rewarded);
}

// The release row gives each format a different configured id, so a controller that requested
// another format's id would be caught there.
INSTANTIATE_TEST_SUITE_P(Cases, AdmobUnitIds,
                         ::testing::Values(UnitIdCase{true, "ca-app-pub-3940256099942544/6300978111",
                                                      "ca-app-pub-3940256099942544/1033173712",
                                                      "ca-app-pub-3940256099942544/1033173712"},
                                           UnitIdCase{false, "my/banner", "my/inter", "my/reward"}),
                         testsupport::PrintedName());

// The configured id "my/inter" must not appear: in debug mode the replacement id goes into the
// report and the log line as well as into the request. back() is used because load() has already
// reported a request under the same event name.
TEST_F(AdmobTest, DebugReportCarriesTheTestIdAsInTheExample) {
  AdvertAdmobInterstitialController i(Ad("Admob", "my/inter"), "app", "desc", true);
  i.load(nullptr, &listener_);
  i.interstitialAd()->deliverLoaded();
  EXPECT_EQ(params("Admob-Interstitial").back(),
            "reporter,unity|ad-id,ca-app-pub-3940256099942544/1033173712|event-name,onAdReady");
  EXPECT_TRUE(
      logged("AdmobIntersController ID ca-app-pub-3940256099942544/1033173712 source Admob load called"));
}

// One ad-object event and the report it must produce ("" value: no "event-value" pair).
struct MappingCase {
  // Used only in failure messages, to tell which row broke.
  std::string name;
  // Takes the base type so that one row type serves all three formats; each lambda casts back
  // through inter(), banner() or rewarded().
  std::function<void(AdvertBaseController&)> deliver;
  std::string eventName;
  // nullopt leaves the "event-value" pair out altogether. An empty string would still add
  // "|event-value,", so the two are not interchangeable.
  std::optional<std::string> value;
  // The exact line RecordingControllerListener stores, with any error or reward text after a
  // space, such as "onAdError No fill".
  std::string relay;
};

// The cast is unchecked and the ad object is dereferenced directly, so the caller must pass a
// controller of the matching format that has already been loaded. The same holds for the two
// helpers below.
AdMobInterstitialAd& inter(AdvertBaseController& c) {
  return *static_cast<AdvertAdmobInterstitialController&>(c).interstitialAd();
}
AdMobBannerView& banner(AdvertBaseController& c) {
  return *static_cast<AdvertAdmobBannerController&>(c).bannerView();
}
AdMobRewardedAd& rewarded(AdvertBaseController& c) {
  return *static_cast<AdvertAdmobRewardedVideoController&>(c).rewardedAd();
}

// For id "u1", event onAdFailed and value "No fill" this gives
// "reporter,unity|ad-id,u1|event-name,onAdFailed|event-value,No fill".
std::string expectedParam(const std::string& id, const MappingCase& c) {
  std::string s = "reporter,unity|ad-id," + id + "|event-name," + c.eventName;
  if (c.value)
    s += "|event-value," + *c.value;
  return s;
}

// Both recorders are cleared first, since otherwise front() would return the load request or an
// earlier row's event. Only the first event after delivery is compared, so further ones do not
// fail the row. The controller must be configured as "u1" outside debug mode, because that id is
// fixed here. The ASSERTs guard front() on an empty list; they leave only this helper, and the
// caller goes on with the next row.
void checkMapping(AdvertBaseController& ctl, const MappingCase& c, testsupport::RecordingHost& host,
                  RecordingControllerListener& listener, const std::string& eventTag) {
  host.clear();
  listener.events.clear();
  c.deliver(ctl);
  ASSERT_FALSE(host.events().empty()) << c.name;
  EXPECT_EQ(host.events().front().name, eventTag) << c.name;
  EXPECT_EQ(host.events().front().param, expectedParam("u1", c)) << c.name;
  ASSERT_FALSE(listener.events.empty()) << c.name;
  EXPECT_EQ(listener.events.front(), c.relay) << c.name;
}

TEST_F(AdmobTest, InterstitialEventMapping) {
  const std::vector<MappingCase> cases = {
      {"loaded", [](auto& c) { inter(c).deliverLoaded(); }, "onAdReady", std::nullopt, "onAdLoaded"},
      {"opening", [](auto& c) { inter(c).deliverOpening(); }, "onAdShow", std::nullopt, "onAdShowed"},
      {"leaving", [](auto& c) { inter(c).deliverLeavingApplication(); }, "onAdClick", std::nullopt,
       "onAdClicked"},
      {"closed", [](auto& c) { inter(c).deliverClosed(); }, "onAdClosed", "AdClosed", "onAdFinish"},
      {"failed", [](auto& c) { inter(c).deliverFailedToLoad("No fill"); }, "onAdFailed", "No fill",
       "onAdError No fill"},
  };
  // One controller takes all rows in order after a single load. Its showTimes is left at 0, which
  // means no limit, so the "opening" row does not trigger a show-limit reload.
  AdvertAdmobInterstitialController ctl(Ad("Admob", "u1"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  for (const auto& c : cases)
    checkMapping(ctl, c, *host_, listener_, "Admob-Interstitial");
  EXPECT_TRUE(logged("KEMBMSG AdmobIntersController Interstitial onError message No fill"));
}

TEST_F(AdmobTest, BannerEventMapping) {
  // Banners differ from the other formats in two texts: closing reports "EventArgs" instead of
  // "AdClosed", and a failure carries the prefix "errcode " in both the report and the relay.
  const std::vector<MappingCase> cases = {
      {"loaded", [](auto& c) { banner(c).deliverLoaded(); }, "onAdReady", std::nullopt, "onAdLoaded"},
      {"opening", [](auto& c) { banner(c).deliverOpening(); }, "onAdShow", std::nullopt, "onAdShowed"},
      {"leaving", [](auto& c) { banner(c).deliverLeavingApplication(); }, "onAdClick", std::nullopt,
       "onAdClicked"},
      {"closed", [](auto& c) { banner(c).deliverClosed(); }, "onAdClosed", "EventArgs", "onAdFinish"},
      {"failed", [](auto& c) { banner(c).deliverFailedToLoad("No fill"); }, "onAdFailed", "errcode No fill",
       "onAdError errcode No fill"},
  };
  AdvertAdmobBannerController ctl(Ad("Admob", "u1"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  for (const auto& c : cases)
    checkMapping(ctl, c, *host_, listener_, "Admob-Banner");
}

TEST_F(AdmobTest, RewardedEventMapping) {
  // The reward text reaches only the listener; the report has no value. A failed show and a failed
  // load both become onAdFailed, told apart only by their text.
  const std::vector<MappingCase> cases = {
      {"loaded", [](auto& c) { rewarded(c).deliverLoaded(); }, "onAdReady", std::nullopt, "onAdLoaded"},
      {"opening", [](auto& c) { rewarded(c).deliverOpening(); }, "onAdShow", std::nullopt, "onAdShowed"},
      {"reward", [](auto& c) { rewarded(c).deliverEarnedReward(); }, "onAdRewarded", std::nullopt,
       "onAdRewarded Reward: coins 10"},
      {"closed", [](auto& c) { rewarded(c).deliverClosed(); }, "onAdClosed", "AdClosed", "onAdFinish"},
      {"show failed", [](auto& c) { rewarded(c).deliverFailedToShow("expired"); }, "onAdFailed", "expired",
       "onAdError expired"},
      {"load failed", [](auto& c) { rewarded(c).deliverFailedToLoad("No fill"); }, "onAdFailed", "No fill",
       "onAdError No fill"},
  };
  AdvertAdmobRewardedVideoController ctl(Ad("Admob", "u1"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  for (const auto& c : cases)
    checkMapping(ctl, c, *host_, listener_, "Admob-RewardVideo");
}

// The banner on screen reports its refreshes as loads (and failed ones as load failures): they are
// fills and failures as the events count them, and refreshes beside, as the network counts them.
TEST_F(AdmobTest, BannerRefreshesAreCountedApartFromTheAnswerToTheLoad) {
  AdvertAdmobBannerController ctl(Ad("Admob", "u1"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  ctl.bannerView()->deliverFailedToLoad("No fill");  // the answer to the load
  EXPECT_EQ(ctl.refreshCount(), 0u);
  ctl.load(nullptr, &listener_);
  ctl.bannerView()->deliverLoaded();  // the answer to the new load
  // A fill rate of 1.0 and then 0.0 settles each refresh: one is filled and two fail. Failed
  // refreshes count in refreshCount() too, which gives 3 with 2 failures. Adding the two load
  // answers, onAdReady is 1 + 1 = 2 and onAdFailed is 1 + 2 = 3.
  AdSimulator::setFillRate(1.0);
  ctl.bannerView()->deliverRefresh();
  AdSimulator::setFillRate(0.0);
  ctl.bannerView()->deliverRefresh();
  ctl.bannerView()->deliverRefresh();
  EXPECT_EQ(ctl.refreshCount(), 3u);
  EXPECT_EQ(ctl.refreshFailureCount(), 2u);
  EXPECT_EQ(ctl.reportCount("onAdReady"), 2u);
  EXPECT_EQ(ctl.reportCount("onAdFailed"), 3u);
  const auto net = AdSimulator::instance().counters("Admob");
  EXPECT_EQ(net.refreshes, 3u);
  EXPECT_EQ(net.refreshFailures, 2u);
}

TEST_F(AdmobTest, FreshBannerIsLoadedWithoutAnyRequestAndOnlyLoadMakesAView) {
  // A new banner controller answers true to Loaded(), show() and loadAndShow() while no view
  // exists, so a true answer does not mean that bannerView() can be dereferenced.
  AdvertAdmobBannerController ctl(Ad("Admob", "u1"), "app", "desc", false);
  EXPECT_TRUE(ctl.Loaded());
  EXPECT_TRUE(ctl.show(nullptr, nullptr));
  EXPECT_TRUE(ctl.loadAndShow(nullptr, nullptr));
  EXPECT_EQ(AdMobClient::instance().createdCount(), 0u);
  ctl.load(nullptr, nullptr);
  ASSERT_TRUE(ctl.bannerView());
  EXPECT_EQ(ctl.bannerView()->position(), AdMobAdPosition::Bottom);
  ctl.load(nullptr, nullptr);  // still loading: nothing new
  EXPECT_EQ(AdMobClient::instance().createdCount(), 1u);
  ctl.bannerView()->deliverLoaded();
  EXPECT_TRUE(ctl.bannerView()->onScreen());
  auto first = ctl.bannerView();
  ctl.load(nullptr, nullptr);  // a new load destroys the banner on screen first
  EXPECT_TRUE(first->destroyed());
  EXPECT_FALSE(first->onScreen());
  ctl.close();
  EXPECT_FALSE(ctl.bannerView());
}

TEST_F(AdmobTest, InterstitialShowsOncePerLoadAndShowLimitReplacesTheShownAd) {
  // The last argument sets showTimes to 1, so one opening uses the ad up. Within deliverOpening()
  // the old object is destroyed, a new one takes its place and the state goes back to loading.
  AdvertAdmobInterstitialController ctl(Ad("Admob", "u1", 0, 1), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  EXPECT_FALSE(ctl.show(nullptr, nullptr));
  EXPECT_TRUE(AdSimulator::instance().calls("Admob", "interstitial.show").empty());
  auto first = ctl.interstitialAd();
  first->deliverLoaded();
  EXPECT_TRUE(ctl.show(nullptr, nullptr));
  EXPECT_FALSE(ctl.show(nullptr, nullptr));  // the client no longer reports it loaded
  first->deliverOpening();                   // show limit 1: reload at once
  EXPECT_TRUE(first->destroyed());
  EXPECT_NE(ctl.interstitialAd(), first);
  EXPECT_EQ(ctl.state(), AdvertBaseController::STATE_LOADING);
  EXPECT_EQ(params("Admob-Interstitial").size(), 4u);  // request, onAdReady, onAdShow, request
}

TEST_F(AdmobTest, ReplacedRewardedAdStillReports) {
  AdvertAdmobRewardedVideoController ctl(Ad("Admob", "u1"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  auto first = ctl.rewardedAd();
  // The failure frees the controller to load again; while a load is still running, another load()
  // would be ignored.
  first->deliverFailedToLoad("timeout");
  ctl.load(nullptr, &listener_);
  ASSERT_NE(ctl.rewardedAd(), first);
  // Drops the relays of the first failure, so the list holds just what the replaced object sends
  // afterwards.
  listener_.events.clear();
  first->deliverLoaded();
  EXPECT_EQ(listener_.events, std::vector<std::string>{"onAdLoaded"});
}

}  // namespace
