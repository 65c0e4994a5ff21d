// Unity Ads controllers: readiness asked of the client, callbacks filtered by placement id, the
// finish results, errors reaching every listener, and the banner's options and position.
#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "adclients/UnityAdsClient.h"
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

class UnityTest : public AdsTest {
 protected:
  UnityAdsClient& client() { return UnityAdsClient::instance(); }
  RecordingControllerListener listener_;
};

TEST_F(UnityTest, LoadRequestsNothingAndReadinessComesFromTheClient) {
  AdvertUnityInterstitialController ctl(Ad("Unity", "video"), "app", "desc", false);
  EXPECT_TRUE(ctl.load(nullptr, &listener_));
  EXPECT_EQ(ctl.state(), AdvertBaseController::STATE_LOADED);
  EXPECT_TRUE(host_->events().empty());
  EXPECT_TRUE(listener_.events.empty());
  EXPECT_FALSE(ctl.Loaded());
  EXPECT_FALSE(ctl.show(nullptr, nullptr));
  EXPECT_TRUE(AdSimulator::instance().calls("Unity", "show").empty());
  client().deliverReady("rewardedVideo");  // another placement: nothing changes
  EXPECT_TRUE(listener_.events.empty());
  client().deliverReady("video");
  EXPECT_EQ(listener_.events, std::vector<std::string>{"onAdLoaded"});
  EXPECT_EQ(params("Unity-Interstitial"),
            std::vector<std::string>{"reporter,unity|ad-id,video|event-name,onAdReady"});
  EXPECT_TRUE(ctl.show(nullptr, nullptr));
}

TEST_F(UnityTest, PlacementReadyBeforeTheControllerCountsAsExpiredWithALifetime) {
  client().deliverReady("video");
  AdvertUnityInterstitialController ctl(Ad("Unity", "video", 60, 0), "app", "desc", false);
  EXPECT_FALSE(ctl.Loaded());
  client().deliverReady("video");
  EXPECT_TRUE(ctl.Loaded());
}

TEST_F(UnityTest, AnErrorReachesEveryInterstitialAndRewardedController) {
  RecordingControllerListener other;
  AdvertUnityInterstitialController i(Ad("Unity", "video"), "app", "desc", false);
  AdvertUnityRewardedVideoController r(Ad("Unity", "rewardedVideo"), "app", "desc", false);
  i.loadAndShow(nullptr, &listener_);
  r.load(nullptr, &other);
  client().deliverError("init failed");
  EXPECT_EQ(i.state(), AdvertBaseController::STATE_ERROR);
  EXPECT_EQ(r.state(), AdvertBaseController::STATE_ERROR);
  EXPECT_FALSE(i.loadAndShowPending());
  EXPECT_EQ(listener_.events, std::vector<std::string>{"onAdError init failed"});
  EXPECT_EQ(other.events, std::vector<std::string>{"onAdError init failed"});
  client().deliverReady("video");
  EXPECT_TRUE(i.show(nullptr, nullptr));  // the error state does not stop a ready placement
}

struct FinishCase {
  UnityShowResult result;
  bool rewardedController;
  std::vector<std::string> relays;
  std::vector<std::string> reports;
};

void PrintTo(const FinishCase& c, std::ostream* os) {
  *os << (c.rewardedController ? "rewarded " : "interstitial ") << ::testing::PrintToString(c.result);
}

class FinishResults : public UnityTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishResults, MapToCloseRewardOrError) {
  const FinishCase c = GetParam();
  std::unique_ptr<AdvertBaseController> ctl;
  if (c.rewardedController)
    ctl = std::make_unique<AdvertUnityRewardedVideoController>(Ad("Unity", "p"), "app", "desc", false);
  else
    ctl = std::make_unique<AdvertUnityInterstitialController>(Ad("Unity", "p"), "app", "desc", false);
  ctl->loadAndShow(nullptr, &listener_);
  client().deliverFinish("other", c.result);  // another placement id: ignored
  client().deliverFinish("p", c.result);
  EXPECT_EQ(listener_.events, c.relays);
  std::vector<std::string> reports;
  for (const auto& e : host_->events())
    reports.push_back(e.name.value_or("") + " " + e.param);
  EXPECT_EQ(reports, c.reports);
  EXPECT_FALSE(ctl->loadAndShowPending());
}

const std::string I = "Unity-Interstitial reporter,unity|ad-id,p|event-name,";
const std::string R = "Unity-RewardVideo reporter,unity|ad-id,p|event-name,";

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
  EXPECT_EQ(client().bannerPosition(), UnityBannerPosition::TopCenter);
  EXPECT_EQ(params("Unity-Banner").back(), "reporter,unity|ad-id,banner|event-name,request");
  client().deliverBannerLoaded();  // load-and-show: shows at once
  ASSERT_EQ(AdSimulator::instance().calls("Unity", "banner.show").size(), 1u);
  ASSERT_EQ(AdSimulator::instance().showing().size(), 1u);
  EXPECT_EQ(AdSimulator::instance().showing()[0].position, "Top");
  client().deliverBannerShown();
  ctl.close();
  EXPECT_TRUE(AdSimulator::instance().showing().empty());
  EXPECT_EQ(AdSimulator::instance().calls("Unity", "banner.hide").at(0).detail, "destroy");
  client().deliverBannerHidden();
  EXPECT_EQ(params("Unity-Banner").back(),
            "reporter,unity|ad-id,banner|event-name,onAdClosed|event-value,AdverUnityBanner On Finish");
  EXPECT_TRUE(logged("KEMBMSG UnityBannerController adver AdvertUnityBanner On Finish"));
  client().deliverBannerError("no fill");
  EXPECT_EQ(params("Unity-Banner").back(),
            "reporter,unity|ad-id,banner|event-name,onAdFailed|event-value,no fill");
}

}  // namespace
