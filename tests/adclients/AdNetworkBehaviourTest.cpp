// What the simulated networks do as the controllers see it, driven on the frame clock: failure
// kinds with each network's codes and texts, chosen by the settings; loads before start-up and
// empty unit ids; cached full-screen ads expiring; banners refreshing; presses raising clicks.
#include <gtest/gtest.h>

#include <algorithm>

#include "adclients/AdMobBannerView.h"
#include "adclients/AdMobClient.h"
#include "adclients/AdMobInterstitialAd.h"
#include "adclients/AdNetworks.h"
#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"
#include "tests/support/AdClientPrinters.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace engine::adclients;

// Records the callbacks of the TopOn services and of Unity Ads as text.
class Heard : public TopOnBannerListener, public TopOnInterstitialListener, public UnityAdsListener {
 public:
  // One list for three listener interfaces; banner entries carry the prefix "banner" so that they
  // cannot be mistaken for those of an interstitial.
  std::vector<std::string> events;
  void onAdLoad(const std::string& id) override { events.push_back("banner load " + id); }
  void onAdLoadFail(const std::string& id, const std::string& code, const std::string& m) override {
    events.push_back("banner fail " + id + " " + code + " " + m);
  }
  void onAdImpress(const std::string& id, const TopOnCallbackInfo&) override {
    events.push_back("banner impress " + id);
  }
  void onAdClick(const std::string& id, const TopOnCallbackInfo&) override {
    events.push_back("banner click " + id);
  }
  void onAdAutoRefresh(const std::string& id, const TopOnCallbackInfo&) override {
    events.push_back("banner refresh " + id);
  }
  void onAdAutoRefreshFail(const std::string& id, const std::string& code, const std::string&) override {
    events.push_back("banner refreshfail " + id + " " + code);
  }
  void onAdClose(const std::string&) override {}
  void onAdCloseButtonTapped(const std::string&, const TopOnCallbackInfo&) override {}

  void onInterstitialAdLoad(const std::string& id) override { events.push_back("load " + id); }
  void onInterstitialAdLoadFail(const std::string& id, const std::string& code,
                                const std::string& m) override {
    // FailureKinds cuts this text apart by position, so its layout is fixed: the word, the id, the
    // code, then the message, which comes last because it may contain spaces.
    events.push_back("fail " + id + " " + code + " " + m);
  }
  void onInterstitialAdShow(const std::string& id, const TopOnCallbackInfo&) override {
    events.push_back("show " + id);
  }
  void onInterstitialAdFailedToShow(const std::string& id) override {
    events.push_back("failedToShow " + id);
  }
  void onInterstitialAdClose(const std::string& id, const TopOnCallbackInfo&) override {
    events.push_back("close " + id);
  }
  void onInterstitialAdClick(const std::string& id, const TopOnCallbackInfo&) override {
    events.push_back("click " + id);
  }
  void onInterstitialAdStartPlayingVideo(const std::string&, const TopOnCallbackInfo&) override {}
  void onInterstitialAdEndPlayingVideo(const std::string&, const TopOnCallbackInfo&) override {}
  void onInterstitialAdFailedToPlayVideo(const std::string&, const std::string&,
                                         const std::string&) override {}

  void OnUnityAdsReady(const std::string& id) override { events.push_back("ready " + id); }
  void OnUnityAdsDidError(const std::string& m) override { events.push_back("error " + m); }
  void OnUnityAdsDidStart(const std::string& id) override { events.push_back("start " + id); }
  void OnUnityAdsDidFinish(const std::string& id, UnityShowResult) override {
    // The result is left out, so this entry tells that a show ended but not how.
    events.push_back("finish " + id);
  }
};

class NetworkBehaviour : public ::testing::Test {
 protected:
  // Sets every duration the tests reckon with, so their sums do not depend on the defaults:
  // answers after 0.5 s, time-outs after 8 s, banner refreshes every 30 s.
  NetworkBehaviour() {
    settings_.fillRate = 1.0;
    settings_.latencySeconds = 0.5;
    settings_.showSeconds = 5.0;
    settings_.timeoutSeconds = 8.0;
    settings_.bannerRefreshSeconds = 30.0;
    settings_.unityPlacements = {"video"};
    apply();
    TopOnClient::instance().banner().setListener(&heard_);
    TopOnClient::instance().interstitial().setListener(&heard_);
    UnityAdsClient::instance().AddListener(&heard_);
    // Puts the simulator on the frame clock before the first load. From here time stands still
    // until a test moves it, and due times count from 100.
    at(100.0);
  }
  // Hands over the whole of settings_; a test that edits the field calls this again before it
  // loads.
  void apply() { AdSimulator::configure(settings_); }
  // Moves the frame clock to `t` seconds and runs what became due.
  void at(double t) {
    now_ = t;
    // Time is set before the queue runs, otherwise answers due at t would wait for the next step.
    AdSimulator::instance().setFrameTime(t);
    platform_.platform().dispatcher().runPending();
  }
  void later(double seconds) { at(now_ + seconds); }

  testsupport::TestPlatform platform_;
  // Declared before networks_, so it is destroyed after it: the clients hold its address for as
  // long as their scope lasts.
  Heard heard_;
  AdNetworks::Scope networks_{AdSimMode::Threaded};  // fresh for each test, ended before the platform
  AdSimSettings settings_;
  double now_ = 0;
};

struct FailureCase {
  const char* network;
  AdFailure kind;
  const char* code;
  const char* text;  // the start of the network's message
};

// GoogleTest finds this through the parameter's namespace and prints the network and the kind,
// instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.network << " " << ::testing::PrintToString(c.kind);
}

// NetworkBehaviour is already a Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class FailureKinds : public NetworkBehaviour, public ::testing::WithParamInterface<FailureCase> {};

// Each kind, chosen by the settings, comes with the network's code and text; a time-out is
// answered only after the time-out. Unity reports none: its placement is just not ready.
TEST_P(FailureKinds, UnfilledLoadFailsWithTheNetworksCodeAndText) {
  const FailureCase c = GetParam();
  settings_.fillRate = 0.0;
  // With no fill and a list of one kind, the outcome does not depend on a random draw. The other
  // networks keep their lists.
  settings_.failureKinds[c.network] = {c.kind};
  apply();
  // A time-out is answered after timeoutSeconds, the other kinds after the ordinary latency; both
  // numbers repeat the fixture's settings and must change with them.
  const double wait = c.kind == AdFailure::Timeout ? 8.0 : 0.5;
  std::string code, text;
  // Held outside the branch so that the ad and its handler still exist when the answer arrives
  // further down.
  std::shared_ptr<AdMobInterstitialAd> admob;
  if (std::string(c.network) == "Admob") {
    AdMobClient::Initialize(nullptr);
    admob = AdMobInterstitialAd::Create("unit");
    admob->OnAdFailedToLoad += [&](const void*, const AdErrorEventArgs& e) {
      code = e.Code;
      text = e.Message;
    };
    admob->LoadAd(AdMobRequest::Builder().Build());
  } else if (std::string(c.network) == "TopOn") {
    TopOnClient::instance().start("a", "k");
    TopOnClient::instance().interstitial().loadInterstitialAd("unit", {});
  } else {
    UnityAdsClient::instance().Initialize("g", false);
    UnityAdsClient::instance().Load("video");
  }
  // Stops 0.1 s early, at 0.4 s or 7.9 s after the load, to show that nothing is answered ahead of
  // time.
  later(wait - 0.1);
  EXPECT_TRUE(heard_.events.empty() && text.empty()) << "answered before its time";
  // Unity raises no callback for this failure, so the simulator's own record is the place where an
  // early answer would show.
  EXPECT_TRUE(AdSimulator::instance().calls("Unity", "nofill").empty()) << "answered before its time";
  later(0.1);
  if (std::string(c.network) == "Unity") {
    EXPECT_TRUE(heard_.events.empty()) << "no error callback for a placement's no-fill";
    EXPECT_FALSE(UnityAdsClient::instance().IsReady("video"));
    EXPECT_EQ(AdSimulator::instance().calls("Unity", "nofill").size(), 1u);
    // The failure is still counted, although the app hears nothing of it.
    EXPECT_EQ(AdSimulator::instance().counters("Unity").failures, 1u);
    return;
  }
  if (std::string(c.network) == "TopOn") {
    ASSERT_EQ(heard_.events.size(), 1u);
    // In "fail unit 4001 Return Ad is empty." the code starts at index 10, after "fail unit ". The
    // next space is at 14, so 14 - 10 = 4 characters give "4001", and the message begins at 15.
    // Another unit name would shift these positions.
    code = heard_.events[0].substr(10, heard_.events[0].find(' ', 10) - 10);
    text = heard_.events[0].substr(heard_.events[0].find(' ', 10) + 1);
  }
  EXPECT_EQ(code, c.code);
  // Searching backwards from position 0 can match at the start alone, so this tests for a prefix;
  // the table may leave out the end of a message.
  EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
}

// AdMob reports a network error and a time-out under the same code, 2, so its text is what marks
// the time-out. TopOn has a separate code for each of the three kinds.
INSTANTIATE_TEST_SUITE_P(
    PerNetwork, FailureKinds,
    ::testing::Values(
        FailureCase{"Admob", AdFailure::NoFill, "3", "Request Error: No ad to show."},
        FailureCase{"Admob", AdFailure::NetworkError, "2", "Network Error"},
        FailureCase{"Admob", AdFailure::Timeout, "2", "Network Error: the ad request timed out"},
        FailureCase{"TopOn", AdFailure::NoFill, "4001", "Return Ad is empty."},
        FailureCase{"TopOn", AdFailure::NetworkError, "2001", "Network error."},
        FailureCase{"TopOn", AdFailure::Timeout, "2002", "Load timeout."},
        FailureCase{"Unity", AdFailure::NoFill, "NO_FILL", "NO_FILL: No fill for placement video"},
        FailureCase{"Unity", AdFailure::NetworkError, "INTERNAL_ERROR", "INTERNAL_ERROR: network"},
        FailureCase{"Unity", AdFailure::Timeout, "INTERNAL_ERROR", "INTERNAL_ERROR: timed out"}),
    testsupport::PrintedName());

// Before start-up every load fails as not initialised, and an empty unit id as invalid, whatever
// the fill rate.
TEST_F(NetworkBehaviour, LoadsBeforeStartUpAndEmptyIdsFail) {
  // Collects AdMob's codes and the Unity banner's error text in one list, so the final comparison
  // also checks the order of arrival.
  std::vector<std::string> admob;
  auto admobLoad = [&](const std::string& id) {
    auto ad = AdMobInterstitialAd::Create(id);
    ad->OnAdFailedToLoad += [&](const void*, const AdErrorEventArgs& e) { admob.push_back(e.Code); };
    ad->LoadAd(AdMobRequest::Builder().Build());
    // The ad is returned so that the caller keeps it alive until its answer has been delivered.
    return ad;
  };
  auto a1 = admobLoad("unit");
  TopOnClient::instance().interstitial().loadInterstitialAd("unit", {});
  UnityAdsClient::instance().LoadBanner("banner",
                                        {nullptr, [&](const std::string& m) { admob.push_back(m); }});
  later(0.5);
  // A single entry: the Unity banner's failure goes to the callbacks passed with that load, not to
  // the client's listener.
  EXPECT_EQ(heard_.events, std::vector<std::string>{"fail unit 3001 SDK is not initialized."});
  AdMobClient::Initialize(nullptr);
  TopOnClient::instance().start("a", "k");
  auto a2 = admobLoad("");
  TopOnClient::instance().interstitial().loadInterstitialAd("", {});
  later(0.5);
  EXPECT_EQ(admob, (std::vector<std::string>{"0", "NOT_INITIALIZED: Unity Ads is not initialized", "1"}));
  EXPECT_EQ(heard_.events.back(), "fail  3002 Placement id is invalid: ");
  // Refused loads still count as requests, one before start-up and one after, but neither counts
  // as a fill.
  EXPECT_EQ(AdSimulator::instance().counters("TopOn").requests, 2u);
  EXPECT_EQ(AdSimulator::instance().counters("TopOn").fills, 0u);
}

// A loaded but unshown full-screen ad counts only for the network's age: AdMob one hour; Unity
// then prepares the placement anew and says so again.
TEST_F(NetworkBehaviour, CachedFullScreenAdsExpire) {
  AdMobClient::Initialize(nullptr);
  auto ad = AdMobInterstitialAd::Create("unit");
  ad->LoadAd(AdMobRequest::Builder().Build());
  UnityAdsClient::instance().Initialize("g", false);
  UnityAdsClient::instance().Load("video");
  later(0.5);
  ASSERT_TRUE(ad->IsLoaded());
  ASSERT_TRUE(UnityAdsClient::instance().IsReady("video"));
  later(3600);
  // At exactly 3600 s of age the AdMob ad is still good; one second more ends it.
  EXPECT_TRUE(ad->IsLoaded());
  later(1);
  EXPECT_FALSE(ad->IsLoaded());
  heard_.events.clear();
  EXPECT_FALSE(UnityAdsClient::instance().IsReady("video"));
  // Long enough for an answer to arrive if the network had started to prepare the placement on its
  // own.
  later(0.5);
  EXPECT_TRUE(heard_.events.empty()) << "an expired placement waits for the app's load";
  // Accepted again because the placement is neither ready nor being prepared; a load during
  // preparation would be refused.
  EXPECT_TRUE(UnityAdsClient::instance().Load("video"));
  later(0.5);
  EXPECT_EQ(heard_.events, std::vector<std::string>{"ready video"});
  EXPECT_TRUE(UnityAdsClient::instance().IsReady("video"));
}

// Banners on screen refresh on their interval; a press on a banner or on a shown interstitial
// raises the network's click (AdMob: leaving the application).
TEST_F(NetworkBehaviour, BannersRefreshAndPressesClick) {
  TopOnClient::instance().start("a", "k");
  AdMobClient::Initialize(nullptr);
  TopOnBannerService& banner = TopOnClient::instance().banner();
  banner.loadBannerAd("b1", {});
  auto view = AdMobBannerView::Create("m1", AdMobAdSize::Banner(), AdMobAdPosition::Bottom);
  std::vector<std::string> admob;
  view->OnAdLoaded += [&](const void*, const AdEventArgs&) { admob.push_back("loaded"); };
  view->OnAdLeavingApplication += [&](const void*, const AdEventArgs&) { admob.push_back("left"); };
  view->LoadAd(AdMobRequest::Builder().Build());
  later(0.5);
  // The TopOn banner needs this call to appear, while the AdMob one went on screen with its load.
  banner.showBannerAd("b1", TopOnBannerPosition::Bottom);
  later(0.1);
  // The impression came at 100.6, so one interval of 30 s brings the clock to 130.6 and both
  // banners have refreshed once.
  later(30);
  EXPECT_EQ(heard_.events,
            (std::vector<std::string>{"banner load b1", "banner impress b1", "banner refresh b1"}));
  // AdMob has no event of its own for a refresh: a second "loaded" is how the app hears of it.
  EXPECT_EQ(admob, (std::vector<std::string>{"loaded", "loaded"}));

  for (const ShownAd& shown : AdSimulator::instance().showing())
    EXPECT_TRUE(AdSimulator::instance().press(shown.token));
  // A press raises its click before it returns, so no step of the clock is needed.
  EXPECT_EQ(heard_.events.back(), "banner click b1");
  EXPECT_EQ(admob.back(), "left");

  TopOnClient::instance().interstitial().loadInterstitialAd("it", {});
  later(0.5);
  TopOnClient::instance().interstitial().showInterstitialAd("it");
  later(0.1);
  // Zero stands for "not found", and the assertion after the loop turns it into a failure.
  uint64_t token = 0;
  // The banners are still on screen, so the interstitial has to be picked out by its type.
  for (const ShownAd& shown : AdSimulator::instance().showing())
    if (shown.type == "Interstitial")
      token = shown.token;
  ASSERT_NE(token, 0u);
  EXPECT_TRUE(AdSimulator::instance().press(token));
  EXPECT_EQ(heard_.events.back(), "click it");
  // Counters are kept per network: these are the presses on b1 and on it, without the AdMob one.
  EXPECT_EQ(AdSimulator::instance().counters("TopOn").clicks, 2u);
  // Only the interstitial counts as opened; showing the banner does not.
  EXPECT_EQ(AdSimulator::instance().counters("TopOn").opened, 1u);

  auto refreshes = [&] {
    return std::count(heard_.events.begin(), heard_.events.end(), "banner refresh b1");
  };
  banner.removeBannerAd("b1");
  // Counted after the removal, so refreshes from before it are not held against the banner.
  const auto soFar = refreshes();
  // Two full intervals, enough for a refresh that was still scheduled to show itself.
  later(60);
  EXPECT_EQ(refreshes(), soFar) << "a removed banner refreshes no more";
}

}  // namespace
