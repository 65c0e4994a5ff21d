// Unity Ads controllers: a load asks the client to prepare the placement and reports the request,
// readiness asked of the client, callbacks filtered by placement id, the finish results,
// client-wide errors reaching every listener, and the banner's options and position.
#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "adclients/UnityAdsClient.h"
#include "engine/Platform.h"
#include "sdk/advertisement/unity/AdvertUnityBannerController.h"
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"
#include "sdk/advertisement/unity/AdvertUnityRewardedVideoController.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/AdClientPrinters.h"

namespace {

using namespace adstest;
using namespace engine::adclients;
using namespace Kemb::advertisement::Unity;
using Kemb::AdvertBaseController;

// The client is initialised for each test, since a load before that is an error. Tests then
// deliver the client's callbacks by hand and compare what the controller relays to listener_ with
// what it reports to the host.
class UnityTest : public AdsTest {
 protected:
  UnityTest() { client().Initialize("g", false); }
  UnityAdsClient& client() { return UnityAdsClient::instance(); }
  // The reports other than the requests, as "name param".
  std::vector<std::string> reportsButRequests() const {
    // Reports keep the order in which they were made, which matters where a reward must come
    // before the close.
    std::vector<std::string> out;
    for (const auto& e : host_->events())
      if (e.param.find("event-name,request") == std::string::npos)
        out.push_back(e.name.value_or("") + " " + e.param);
    return out;
  }
  RecordingControllerListener listener_;
};

TEST_F(UnityTest, LoadAsksTheClientAndReportsTheRequestReadinessComesFromTheClient) {
  AdvertUnityInterstitialController ctl(Ad("Unity", "video"), "app", "desc", false);
  EXPECT_TRUE(ctl.load(nullptr, &listener_));
  EXPECT_EQ(ctl.state(), AdvertBaseController::STATE_LOADING);
  EXPECT_EQ(AdSimulator::instance().calls("Unity", "load").size(), 1u);
  EXPECT_EQ(params("Unity-Interstitial"),
            std::vector<std::string>{"reporter,unity|ad-id,video|event-name,request"});
  EXPECT_TRUE(listener_.events.empty());
  EXPECT_FALSE(ctl.Loaded());
  // The controller asks the client first, so a show that is not ready returns false and no show
  // call reaches the network.
  EXPECT_FALSE(ctl.show(nullptr, nullptr));
  EXPECT_TRUE(AdSimulator::instance().calls("Unity", "show").empty());
  client().deliverReady("rewardedVideo");  // another placement: nothing changes
  EXPECT_TRUE(listener_.events.empty());
  client().deliverReady("video");
  EXPECT_EQ(listener_.events, std::vector<std::string>{"onAdLoaded"});
  EXPECT_EQ(params("Unity-Interstitial").back(), "reporter,unity|ad-id,video|event-name,onAdReady");
  // The same call succeeds once the client has the placement ready; the controller needs no second
  // load.
  EXPECT_TRUE(ctl.show(nullptr, nullptr));
}

// The network reports no fill by not becoming ready: no error reaches any controller, the
// placement stays not ready, and the next load is taken only after the back-off.
TEST_F(UnityTest, NoFillIsSilentAndTheNextLoadWaitsForTheBackOff) {
  // In this mode the simulator answers loads by itself. With no fill and no latency, each load
  // taken ends as a failure without any callback being delivered by hand.
  AdSimulator::instance().setMode(AdSimMode::Threaded);
  engine::adclients::AdSimSettings s;
  s.fillRate = 0;
  s.latencySeconds = 0;
  s.latencyJitter = 0;
  AdSimulator::configure(s);
  AdSimulator::instance().setFrameTime(0);
  RecordingControllerListener other;
  AdvertUnityInterstitialController i(Ad("Unity", "video"), "app", "desc", false);
  AdvertUnityRewardedVideoController r(Ad("Unity", "rewardedVideo"), "app", "desc", false);
  r.load(nullptr, &other);
  i.load(nullptr, &listener_);
  // Time has to move on and the dispatcher has to run before the checks, or the silence below
  // would only mean that no answer had arrived yet.
  AdSimulator::instance().setFrameTime(0.1);
  engine::Platform::get().dispatcher().runPending();
  EXPECT_TRUE(listener_.events.empty());
  EXPECT_TRUE(other.events.empty());
  EXPECT_FALSE(i.Loaded());
  // The client keeps the failure count per placement, and this first failure starts the back-off,
  // although the controllers hear nothing of it.
  EXPECT_EQ(client().failuresInARow("video"), 1);
  i.load(nullptr, &listener_);  // inside the 2 s back-off: not taken
  // The counter covers the whole network: one request for each of the two placements. The load at
  // 0.1 s adds none, and it makes no request report either.
  EXPECT_EQ(AdSimulator::instance().counters("Unity").requests, 2u);
  // 2.5 s lies beyond the end of the 2 s back-off whether that is counted from the load at 0 or
  // from the answer at 0.1, so the next load is taken.
  AdSimulator::instance().setFrameTime(2.5);
  i.load(nullptr, &listener_);
  EXPECT_EQ(AdSimulator::instance().counters("Unity").requests, 3u);
  EXPECT_EQ(params("Unity-Interstitial").size(), 2u);  // two requests, nothing else
  // The simulator is a single shared instance, so the mode is put back for tests that deliver
  // callbacks themselves.
  AdSimulator::instance().setMode(AdSimMode::Manual);
}

TEST_F(UnityTest, ALoadBeforeInitialisationIsAClientWideError) {
  // Undoes the initialisation made by the fixture's constructor.
  client().reset();
  AdvertUnityInterstitialController i(Ad("Unity", "video"), "app", "desc", false);
  i.load(nullptr, &listener_);
  // The error arrives during load itself; no callback is delivered in between.
  EXPECT_EQ(i.state(), AdvertBaseController::STATE_ERROR);
  EXPECT_EQ(listener_.events.size(), 1u);
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the rest
  // of the message free.
  EXPECT_EQ(listener_.events[0].rfind("onAdError NOT_INITIALIZED", 0), 0u);
}

// A controller built after the placement became ready never heard that callback, so it has no
// ready time to measure its lifetime of 60 from and treats the ad as expired. The second callback
// is heard, and the same placement then counts as loaded.
TEST_F(UnityTest, PlacementReadyBeforeTheControllerCountsAsExpiredWithALifetime) {
  client().deliverReady("video");
  AdvertUnityInterstitialController ctl(Ad("Unity", "video", 60, 0), "app", "desc", false);
  EXPECT_FALSE(ctl.Loaded());
  client().deliverReady("video");
  EXPECT_TRUE(ctl.Loaded());
}

// The client's error names no placement, so controllers of different placements and types must all
// take it, each telling its own listener once.
TEST_F(UnityTest, AnErrorReachesEveryInterstitialAndRewardedController) {
  RecordingControllerListener other;
  AdvertUnityInterstitialController i(Ad("Unity", "video"), "app", "desc", false);
  AdvertUnityRewardedVideoController r(Ad("Unity", "rewardedVideo"), "app", "desc", false);
  i.loadAndShow(nullptr, &listener_);
  r.load(nullptr, &other);
  client().deliverError("init failed");
  EXPECT_EQ(i.state(), AdvertBaseController::STATE_ERROR);
  EXPECT_EQ(r.state(), AdvertBaseController::STATE_ERROR);
  // The error also cancels the waiting show. If it stayed pending, the ready callback further down
  // would put up an ad that nobody is asking for any more.
  EXPECT_FALSE(i.loadAndShowPending());
  EXPECT_EQ(listener_.events, std::vector<std::string>{"onAdError init failed"});
  EXPECT_EQ(other.events, std::vector<std::string>{"onAdError init failed"});
  client().deliverReady("video");
  EXPECT_TRUE(i.show(nullptr, nullptr));  // the error state does not stop a ready placement
}

// A finish result with what must follow from it: relays are the events the controller's listener
// gets, reports are what the host gets apart from requests. Both are in order.
struct FinishCase {
  UnityShowResult result;
  bool rewardedController;
  std::vector<std::string> relays;
  std::vector<std::string> reports;
};

// Names the case by controller and result, so a failure shows which mapping broke.
void PrintTo(const FinishCase& c, std::ostream* os) {
  *os << (c.rewardedController ? "rewarded " : "interstitial ") << ::testing::PrintToString(c.result);
}

// Adds the parameter to the Unity fixture, so each case starts with an initialised client.
class FinishResults : public UnityTest, public ::testing::WithParamInterface<FinishCase> {};

// No ready or start callback is delivered, so the outcome depends on the finish result alone.
// Whatever that result is, it must also end the pending load-and-show.
TEST_P(FinishResults, MapToCloseRewardOrError) {
  const FinishCase c = GetParam();
  std::unique_ptr<AdvertBaseController> ctl;
  if (c.rewardedController)
    ctl = std::make_unique<AdvertUnityRewardedVideoController>(Ad("Unity", "p"), "app", "desc", false);
  else
    ctl = std::make_unique<AdvertUnityInterstitialController>(Ad("Unity", "p"), "app", "desc", false);
  ctl->loadAndShow(nullptr, &listener_);
  // The lists below are compared whole, so if this finish were taken too, its events would appear
  // in front of the expected ones.
  client().deliverFinish("other", c.result);  // another placement id: ignored
  client().deliverFinish("p", c.result);
  EXPECT_EQ(listener_.events, c.relays);
  EXPECT_EQ(reportsButRequests(), c.reports);
  EXPECT_FALSE(ctl->loadAndShowPending());
}

// The fixed beginning of the expected reports for each controller type. The id p has to match the
// placement that the FinishResults test builds its controller with.
const std::string I = "Unity-Interstitial reporter,unity|ad-id,p|event-name,";
const std::string R = "Unity-RewardVideo reporter,unity|ad-id,p|event-name,";

// Only a finished rewarded video gives a reward, and the reward comes before the close. A skipped
// one just closes, and a failed one is an error without a close. The rewarded controller sends the
// same AdvertUnityInterstitial texts as the interstitial one, so only the report's name tells the
// two apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishResults,
    ::testing::Values(FinishCase{UnityShowResult::Failed,
                                 false,
                                 {"onAdError AdvertUnityInterstitial Failed"},
                                 {I + "onAdFailed|event-value,AdvertUnityInterstitial Failed"}},
                      FinishCase{UnityShowResult::Skipped,
                                 false,
                                 {"onAdFinish"},
                                 {I + "onAdClosed|event-value,AdvertUnityInterstitial Skipped"}},
                      FinishCase{UnityShowResult::Finished,
                                 false,
                                 {"onAdFinish"},
                                 {I + "onAdClosed|event-value,AdvertUnityInterstitial Finished"}},
                      FinishCase{UnityShowResult::Failed,
                                 true,
                                 {"onAdError AdvertUnityInterstitial Failed"},
                                 {R + "onAdFailed|event-value,AdvertUnityInterstitial Failed"}},
                      FinishCase{UnityShowResult::Skipped,
                                 true,
                                 {"onAdFinish"},
                                 {R + "onAdClosed|event-value,AdvertUnityInterstitial Skipped"}},
                      FinishCase{UnityShowResult::Finished,
                                 true,
                                 {"onAdRewarded AdvertUnityInterstitial Finished", "onAdFinish"},
                                 {R + "onAdRewarded",
                                  R + "onAdClosed|event-value,AdvertUnityInterstitial Finished"}}),
    testsupport::PrintedName());

// The show is counted when the start callback for the controller's own id arrives. No show is
// called here and showTimes still becomes 1, while the start of "video" adds nothing.
TEST_F(UnityTest, StartCallbackForItsIdIsTheShow) {
  AdvertUnityRewardedVideoController ctl(Ad("Unity", "rewardedVideo"), "app", "desc", false);
  ctl.load(nullptr, &listener_);
  client().deliverStart("video");
  client().deliverStart("rewardedVideo");
  EXPECT_EQ(listener_.events, std::vector<std::string>{"onAdShowed"});
  EXPECT_EQ(ctl.showTimes(), 1);
}

TEST_F(UnityTest, BannerIsAlwaysAtTheTopAndReportsItsOwnFinishText) {
  nlohmann::json entry = Ad("Unity", "banner");
  entry["bannerPosition"] = "BottomCenter";  // ignored by Unity banners
  AdvertUnityBannerController ctl(entry, "app", "desc", false);
  EXPECT_FALSE(ctl.Loaded());
  ctl.loadAndShow(nullptr, &listener_);
  // The position is already set on the client when loadAndShow returns, before the banner has
  // loaded.
  EXPECT_EQ(client().bannerPosition(), UnityBannerPosition::TopCenter);
  EXPECT_EQ(params("Unity-Banner").back(), "reporter,unity|ad-id,banner|event-name,request");
  client().deliverBannerLoaded();  // load-and-show: shows at once
  ASSERT_EQ(AdSimulator::instance().calls("Unity", "banner.show").size(), 1u);
  // Stops the test here if nothing is on screen, since the next line reads the first element.
  ASSERT_EQ(AdSimulator::instance().showing().size(), 1u);
  EXPECT_EQ(AdSimulator::instance().showing()[0].position, "Top");
  client().deliverBannerShown();
  ctl.close();
  EXPECT_TRUE(AdSimulator::instance().showing().empty());
  // Closing hides the banner with the destroy option, so it is given up and not merely put out of
  // sight.
  EXPECT_EQ(AdSimulator::instance().calls("Unity", "banner.hide").at(0).detail, "destroy");
  client().deliverBannerHidden();
  // The reported text and the logged text differ by one letter (AdverUnityBanner and
  // AdvertUnityBanner). Both are matched exactly, so changing either string in the controller
  // fails this test.
  EXPECT_EQ(params("Unity-Banner").back(),
            "reporter,unity|ad-id,banner|event-name,onAdClosed|event-value,AdverUnityBanner On Finish");
  EXPECT_TRUE(logged("KEMBMSG UnityBannerController adver AdvertUnityBanner On Finish"));
  // Banner callbacks carry no placement id, so the controller takes this error as its own, even
  // after it has been closed.
  client().deliverBannerError("no fill");
  EXPECT_EQ(params("Unity-Banner").back(),
            "reporter,unity|ad-id,banner|event-name,onAdFailed|event-value,no fill");
}

}  // namespace
