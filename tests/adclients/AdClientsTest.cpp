// The simulated ad clients: answers come from the worker thread through the main-thread
// dispatcher after the latency, with fill or failure; shown ads are listed for the window, close by
// themselves or by the close button, and rewarded ads reward only when watched to the end; the
// manual test mode answers nothing by itself; calls are recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "adclients/AdMobBannerView.h"
#include "adclients/AdMobClient.h"
#include "adclients/AdMobInterstitialAd.h"
#include "adclients/AdNetworks.h"
#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"
#include "engine/Settings.h"
#include "tests/support/AdClientPrinters.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace engine::adclients;

// Drives the simulated TopOn, AdMob and Unity clients through their public calls and compares what
// comes back with plain text. Recorder turns callbacks into strings in arrival order, so a test
// can check a whole sequence against one vector. The fixture configures the process-wide
// simulator, starts clients and wipes the record; a test then sets a listener, loads, pumps the
// dispatcher until an event or readiness appears, and shows the ad. AdFrameClockTest does without
// real waiting: it sets the simulator's time by hand and runs the dispatcher once per step. Tests
// that need other timings reconfigure the simulator before they load.
class Recorder : public TopOnInterstitialListener,
                 public TopOnRewardedVideoListener,
                 public UnityAdsListener {
 public:
  // Tests wait on the size of this list, so it has to be cleared between the phases of a test for
  // the expected counts to hold.
  std::vector<std::string> events;
  void onInterstitialAdLoad(const std::string& id) override { add("load " + id); }
  void onInterstitialAdLoadFail(const std::string& id, const std::string& code, const std::string&) override {
    // The code is kept but the message is dropped, so an expected entry reads "fail it 4001" with
    // no text after it.
    add("fail " + id + " " + code);
  }
  void onInterstitialAdShow(const std::string& id, const TopOnCallbackInfo&) override { add("show " + id); }
  void onInterstitialAdFailedToShow(const std::string& id) override { add("failedToShow " + id); }
  void onInterstitialAdClose(const std::string& id, const TopOnCallbackInfo&) override { add("close " + id); }
  // The click and video callbacks leave no entry, so an exact comparison of events neither expects
  // nor notices them.
  void onInterstitialAdClick(const std::string&, const TopOnCallbackInfo&) override {}
  void onInterstitialAdStartPlayingVideo(const std::string&, const TopOnCallbackInfo&) override {}
  void onInterstitialAdEndPlayingVideo(const std::string&, const TopOnCallbackInfo&) override {}
  void onInterstitialAdFailedToPlayVideo(const std::string&, const std::string&,
                                         const std::string&) override {}

  void onRewardedVideoAdLoaded(const std::string& id) override { add("rvload " + id); }
  // A failed rewarded load leaves no entry either; a test waiting for it would run into the limit
  // of pumpUntil.
  void onRewardedVideoAdLoadFail(const std::string&, const std::string&, const std::string&) override {}
  void onRewardedVideoAdPlayStart(const std::string&, const TopOnCallbackInfo&) override { add("start"); }
  void onRewardedVideoAdPlayEnd(const std::string&, const TopOnCallbackInfo&) override { add("end"); }
  void onRewardedVideoAdPlayFail(const std::string&, const std::string&, const std::string&) override {
    add("playfail");
  }
  void onRewardedVideoAdPlayClosed(const std::string&, bool isReward, const TopOnCallbackInfo&) override {
    // The flag is folded into the text, so one comparison checks both that the ad closed and
    // whether it counted as watched.
    add(isReward ? "closed rewarded" : "closed");
  }
  void onRewardedVideoAdPlayClicked(const std::string&, const TopOnCallbackInfo&) override {}
  void onReward(const std::string&, const TopOnCallbackInfo&) override { add("reward"); }

  void OnUnityAdsReady(const std::string& id) override { add("ready " + id); }
  void OnUnityAdsDidError(const std::string& m) override { add("error " + m); }
  void OnUnityAdsDidStart(const std::string& id) override { add("start " + id); }
  void OnUnityAdsDidFinish(const std::string& id, UnityShowResult r) override {
    // The result is written as the number of its enumerator: an ad shown to its end gives "finish
    // video 2". Reordering the enum would change this text.
    add("finish " + id + " " + std::to_string(static_cast<int>(r)));
  }

 private:
  // Callbacks must arrive on the main (test) thread.
  void add(std::string e) {
    // EXPECT rather than ASSERT, so an event from the wrong thread fails the test but is still
    // listed and can be seen in the later comparison.
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    events.push_back(std::move(e));
  }
  // Taken when the Recorder is constructed, so it has to be created on the thread that runs the
  // dispatcher.
  std::thread::id mainThread = std::this_thread::get_id();
};

class AdClientsTest : public ::testing::Test {
 protected:
  AdClientsTest() {
    AdSimSettings s;
    // A certain fill with no latency and no show time lets a load or a show finish as soon as the
    // dispatcher is pumped; tests that need an ad to stay open raise showSeconds.
    s.fillRate = 1.0;
    s.latencySeconds = 0.0;
    s.showSeconds = 0.0;
    AdSimulator::configure(s);
    startClients();
  }
  // AdMob and TopOn started (Unity is started by the tests that use it); then a clean record.
  static void startClients() {
    AdMobClient::Initialize(nullptr);
    TopOnClient::instance().start("a1", "k1");
    // Has to come last: the manual-mode test expects exactly one recorded call, its own load, so
    // nothing from start-up may remain in the record.
    AdSimulator::instance().reset();
  }
  // Runs posted callbacks until `done` holds (the worker answers within milliseconds).
  template <class Pred>
  bool pumpUntil(Pred done) {
    // At most 5000 rounds with a sleep of 1 ms, so a missing answer ends the wait after roughly
    // five seconds instead of hanging the run. The predicate is called several times per round and
    // must have no side effects.
    for (int i = 0; i < 5000 && !done(); ++i) {
      platform_.platform().dispatcher().runPending();
      // Asked again after the callbacks ran, to leave without a needless sleep.
      if (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The final state decides, so a condition met in the very last round still counts as success;
    // callers put this in ASSERT_TRUE to stop on a time-out.
    return done();
  }
  testsupport::TestPlatform platform_;
  AdNetworks::Scope networks_{AdSimMode::Threaded};  // fresh for each test, ended before the platform
  Recorder rec_;
};

TEST_F(AdClientsTest, LoadIsAnsweredOnTheMainThreadThroughTheDispatcher) {
  TopOnInterstitialService& s = TopOnClient::instance().interstitial();
  s.setListener(&rec_);
  s.loadInterstitialAd("it", {});
  EXPECT_TRUE(rec_.events.empty());  // nothing is delivered without the dispatcher
  // The worker may have queued its answer already, but the listener hears it when this thread runs
  // the queue inside pumpUntil.
  ASSERT_TRUE(pumpUntil([&] { return !rec_.events.empty(); }));
  EXPECT_EQ(rec_.events, std::vector<std::string>{"load it"});
  EXPECT_TRUE(s.ready("it"));
}

TEST_F(AdClientsTest, FillRateZeroFails) {
  // Replaces the fixture's rate of 1.0 and has to precede the load it is meant to affect.
  AdSimulator::setFillRate(0.0);
  TopOnInterstitialService& s = TopOnClient::instance().interstitial();
  s.setListener(&rec_);
  s.loadInterstitialAd("it", {});
  ASSERT_TRUE(pumpUntil([&] { return !rec_.events.empty(); }));
  EXPECT_EQ(rec_.events, std::vector<std::string>{"fail it 4001"});
  s.showInterstitialAd("it");  // nothing ready
  // A show with nothing ready is still answered through a callback, which makes the second event
  // after the failed load.
  ASSERT_TRUE(pumpUntil([&] { return rec_.events.size() == 2; }));
  EXPECT_EQ(rec_.events.back(), "failedToShow it");
}

TEST_F(AdClientsTest, ShownInterstitialIsListedAndClosesByItsTime) {
  // Starting from the current settings keeps the fixture's certain fill and zero latency; a fresh
  // AdSimSettings would bring back the defaults.
  AdSimSettings s = AdSimulator::instance().settings();
  // Far longer than pumpUntil waits, so the ad is still open when the test inspects it and ends it
  // by token. The close by elapsed time is checked in AdFrameClockTest.
  s.showSeconds = 30;
  AdSimulator::configure(s);
  TopOnInterstitialService& svc = TopOnClient::instance().interstitial();
  svc.setListener(&rec_);
  svc.loadInterstitialAd("it", {});
  ASSERT_TRUE(pumpUntil([&] { return svc.ready("it"); }));
  svc.showInterstitialAd("it");
  ASSERT_TRUE(pumpUntil([&] { return rec_.events.size() == 2; }));
  EXPECT_EQ(rec_.events.back(), "show it");
  // A copy of the list, so the token can still be read from it after the ad has gone.
  auto showing = AdSimulator::instance().showing();
  ASSERT_EQ(showing.size(), 1u);
  EXPECT_EQ(showing[0].network, "TopOn");
  EXPECT_EQ(showing[0].type, "Interstitial");
  EXPECT_EQ(showing[0].unitId, "it");
  EXPECT_GT(showing[0].secondsLeft, 0);
  EXPECT_TRUE(AdSimulator::instance().closeShown(showing[0].token));  // the window's close button
  // No pumping in between: closeShown calls the listener before it returns.
  EXPECT_EQ(rec_.events.back(), "close it");
  EXPECT_TRUE(AdSimulator::instance().showing().empty());
  // The copied token no longer names an open ad, so a second close reports false and changes
  // nothing.
  EXPECT_FALSE(AdSimulator::instance().closeShown(showing[0].token));
}

TEST_F(AdClientsTest, RewardedVideoRewardsOnlyWhenWatchedToTheEnd) {
  TopOnRewardedVideoService& svc = TopOnClient::instance().rewardedVideo();
  svc.setListener(&rec_);
  svc.loadVideoAd("rv", {});
  ASSERT_TRUE(pumpUntil([&] { return svc.ready("rv"); }));
  svc.showAd("rv");  // shows for 0 s: watched to the end at once
  // One full run makes five events: load, start, end, reward and close. The reward comes before
  // the close, and the close repeats it through its flag.
  ASSERT_TRUE(pumpUntil([&] { return rec_.events.size() == 5; }));
  EXPECT_EQ(rec_.events,
            (std::vector<std::string>{"rvload rv", "start", "end", "reward", "closed rewarded"}));

  AdSimSettings s = AdSimulator::instance().settings();
  // The second half needs an ad that is still running when it is closed; with 0 s it would already
  // have counted as watched.
  s.showSeconds = 30;
  AdSimulator::configure(s);
  // Without this the reward of the first half would be found by the count at the end.
  rec_.events.clear();
  svc.loadVideoAd("rv", {});
  ASSERT_TRUE(pumpUntil([&] { return svc.ready("rv"); }));
  svc.showAd("rv");
  // Waits on the list of shown ads, since the next step needs a token and would read an empty
  // vector if the ad were not open yet.
  ASSERT_TRUE(pumpUntil([&] { return !AdSimulator::instance().showing().empty(); }));
  AdSimulator::instance().closeShown(AdSimulator::instance().showing()[0].token);
  // The result is not checked here, because the next expectation fails if the close is missing.
  // The three events are the load, the start and the close.
  pumpUntil([&] { return rec_.events.size() >= 3; });
  EXPECT_EQ(rec_.events.back(), "closed");
  EXPECT_EQ(std::count(rec_.events.begin(), rec_.events.end(), "reward"), 0);
}

TEST_F(AdClientsTest, AdMobBannerShowsItselfAtItsPositionAndGoesWhenDestroyed) {
  auto banner = AdMobBannerView::Create("ban", AdMobAdSize::Banner(), AdMobAdPosition::Bottom);
  bool loaded = false;
  banner->OnAdLoaded += [&](const void*, const AdEventArgs&) { loaded = true; };
  banner->LoadAd(AdMobRequest::Builder().Build());
  ASSERT_TRUE(pumpUntil([&] { return loaded; }));
  // There is no show call: a loaded AdMob banner puts itself on screen, unlike the interstitials
  // in these tests.
  auto showing = AdSimulator::instance().showing();
  ASSERT_EQ(showing.size(), 1u);
  EXPECT_EQ(showing[0].position, "Bottom");
  // A banner has no closing time, and -1 stands for that in place of a number of seconds.
  EXPECT_EQ(showing[0].secondsLeft, -1);
  banner->Destroy();
  EXPECT_TRUE(AdSimulator::instance().showing().empty());
  // The detail joins the size and the position given to Create. Using at(0) makes a missing record
  // throw, and so fail the test, instead of reading past the end.
  EXPECT_EQ(AdSimulator::instance().calls("Admob", "banner.create").at(0).detail, "320x50 Bottom");
}

TEST_F(AdClientsTest, AdMobInterstitialLoadedOnlyUntilShown) {
  auto ad = AdMobInterstitialAd::Create("u");
  std::vector<std::string> ev;
  ad->OnAdLoaded += [&](const void*, const AdEventArgs&) { ev.push_back("loaded"); };
  ad->OnAdOpening += [&](const void*, const AdEventArgs&) { ev.push_back("opening"); };
  ad->OnAdClosed += [&](const void*, const AdEventArgs&) { ev.push_back("closed"); };
  ad->LoadAd(AdMobRequest::Builder().Build());
  ASSERT_TRUE(pumpUntil([&] { return ad->IsLoaded(); }));
  ad->Show();
  // The dispatcher has not run since Show, so Show itself must clear the loaded state, before the
  // opening event arrives.
  EXPECT_FALSE(ad->IsLoaded());
  // With a show time of 0 s the ad closes by itself, so pumping alone brings the last two of the
  // three events.
  ASSERT_TRUE(pumpUntil([&] { return ev.size() == 3; }));
  EXPECT_EQ(ev, (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(AdClientsTest, UnityPreparesALoadedPlacementAndTellsEveryListener) {
  // Lives shorter than the fixture's client scope, so it is removed from the client at the end of
  // the test, before its address becomes invalid.
  Recorder second;
  UnityAdsClient& u = UnityAdsClient::instance();
  u.AddListener(&rec_);
  u.AddListener(&second);
  EXPECT_FALSE(u.Load("bonus"));  // before start-up: a client-wide error, nothing prepared
  EXPECT_EQ(rec_.events.size(), 1u);
  rec_.events.clear();
  second.events.clear();
  u.Initialize("1486550", true);
  EXPECT_TRUE(u.Load("video"));
  EXPECT_FALSE(u.Load("video"));  // one preparation at a time
  ASSERT_TRUE(pumpUntil([&] { return u.IsReady("video"); }));
  EXPECT_FALSE(u.IsReady("bonus"));  // nobody loaded it
  // A single entry although Load was called twice: the refused second call leads to no second
  // announcement.
  EXPECT_EQ(rec_.events, (std::vector<std::string>{"ready video"}));
  EXPECT_EQ(second.events, rec_.events);
  rec_.events.clear();
  u.Show("video");
  ASSERT_TRUE(pumpUntil([&] { return rec_.events.size() >= 2; }));
  EXPECT_EQ(rec_.events, (std::vector<std::string>{"start video", "finish video 2"}));
  EXPECT_FALSE(u.IsReady("video")) << "a shown placement is loaded again by the app";
  u.RemoveListener(&second);
}

TEST_F(AdClientsTest, ManualModeAnswersNothingAndRecordsCalls) {
  // Switches mode inside the scope that the fixture opened as threaded, after the clients have
  // been started.
  AdSimulator::instance().setMode(AdSimMode::Manual);
  TopOnInterstitialService& s = TopOnClient::instance().interstitial();
  s.setListener(&rec_);
  s.loadInterstitialAd("it", {});
  platform_.platform().dispatcher().runPending();
  EXPECT_TRUE(rec_.events.empty());
  // An empty queue shows that the silence is not just an answer waiting to be run.
  EXPECT_EQ(platform_.platform().dispatcher().pending(), 0u);
  s.deliverLoaded("it");  // the test chooses the moment
  // Delivery is direct: the listener has run by the time deliverLoaded returns, with no dispatcher
  // involved.
  EXPECT_EQ(rec_.events, std::vector<std::string>{"load it"});
  // Only the load counts as a call; the delivery made by the test adds nothing to the record.
  ASSERT_EQ(AdSimulator::instance().calls().size(), 1u);
  EXPECT_EQ(AdSimulator::instance().calls()[0].operation, "interstitial.load");
  AdSimulator::instance().reset();
  EXPECT_TRUE(AdSimulator::instance().calls().empty());
}

// A long session keeps only the latest calls; the counters keep the totals.
TEST_F(AdClientsTest, CallRecordIsBoundedAndCountersKeepTheTotals) {
  AdSimulator::instance().setMode(AdSimMode::Manual);
  TopOnInterstitialService& s = TopOnClient::instance().interstitial();
  TopOnClient::instance().start("a1", "k1");
  s.setListener(&rec_);
  // Read from the settings rather than written as a number, so the test still fits when the
  // default limit changes.
  const size_t limit = AdSimulator::instance().settings().callRecordLimit;
  for (size_t i = 0; i < limit + 100; ++i) {
    s.loadInterstitialAd("it" + std::to_string(i), {});
    // Manual mode answers nothing by itself, so the loop completes its loads one by one without
    // waiting.
    s.deliverLoaded("it" + std::to_string(i));
  }
  const auto calls = AdSimulator::instance().calls();
  ASSERT_EQ(calls.size(), limit);
  // Ids run from it0 to it(limit + 99), so the newest must be last in the record. With a limit of
  // 500, for example, 600 loads are made and the last is it599.
  EXPECT_EQ(calls.back().unitId, "it" + std::to_string(limit + 99));
  // The total counts the loads alone: the start call made above does not add to requests.
  EXPECT_EQ(AdSimulator::instance().counters("TopOn").requests, limit + 100);
}

TEST_F(AdClientsTest, ResetDropsAnswersAlreadyPosted) {
  TopOnInterstitialService& svc = TopOnClient::instance().interstitial();
  svc.setListener(&rec_);
  svc.loadInterstitialAd("it", {});
  // Stops at the point where the answer is queued but not yet run, which is the state the reset
  // has to deal with.
  ASSERT_TRUE(pumpUntil([&] { return platform_.platform().dispatcher().pending() > 0; }));
  AdSimulator::instance().reset();
  // Runs whatever is still in the queue; an answer from before the reset must no longer reach the
  // listener, even if its task does run.
  platform_.platform().dispatcher().runPending();
  EXPECT_TRUE(rec_.events.empty());
}

TEST(AdSimSettingsTest, ReadFromTheSettingsAndRangeChecked) {
  testsupport::TestPlatform platform;
  AdNetworks::Scope networks;
  engine::Settings settings;
  settings.set("ad_fill_rate", "1.7");
  settings.set("ad_latency_seconds", "0.25");
  settings.set("ad_seed", "42");
  settings.set("ad_failures_TopOn", "network_error, timeout,bogus");
  settings.set("ad_expiry_seconds_Admob", "60");
  settings.set("ad_unity_placements", "video, bonus");
  AdSimSettings s = AdSimSettings::FromSettings(settings);
  // From "network_error, timeout,bogus" two kinds remain: the space after the comma is trimmed and
  // the unknown word is left out without spoiling the rest.
  EXPECT_EQ(s.failureKinds["TopOn"], (std::vector<AdFailure>{AdFailure::NetworkError, AdFailure::Timeout}));
  // Asked with count because operator[] would insert an empty entry for the network.
  EXPECT_EQ(s.failureKinds.count("Admob"), 0u);
  EXPECT_EQ(s.expirySeconds["Admob"], 60.0);
  EXPECT_EQ(s.unityPlacements, (std::vector<std::string>{"video", "bonus"}));
  EXPECT_EQ(s.fillRate, AdSimSettings{}.fillRate) << "out of range: the default";
  EXPECT_TRUE(
      platform.log().contains("setting ad_fill_rate: \"1.7\" is not a number from 0 to 1; using 0.9"));
  EXPECT_EQ(s.latencySeconds, 0.25);
  EXPECT_EQ(s.seed, 42u);
  // Durations that would overflow a wait (or are not numbers) are refused where they enter.
  for (const char* bad : {"1e11", "inf", "-inf", "nan", "1e400", "-1", "0.4s", ""}) {
    SCOPED_TRACE(bad);
    engine::Settings one;
    one.set("ad_latency_seconds", bad);
    one.set("ad_show_seconds", bad);
    // Cleared so that the search below finds the message for this value and not one from an
    // earlier round.
    platform.log().clear();
    AdSimSettings r = AdSimSettings::FromSettings(one);
    EXPECT_EQ(r.latencySeconds, AdSimSettings{}.latencySeconds);
    EXPECT_EQ(r.showSeconds, AdSimSettings{}.showSeconds);
    EXPECT_TRUE(
        platform.log().contains(std::string("setting ad_latency_seconds: \"") + bad + "\" is not a number"))
        << ::testing::PrintToString(platform.log().lines());
  }
  EXPECT_EQ(AdSimSettings::FromSettings(engine::Settings{}).fillRate, AdSimSettings{}.fillRate);
  AdSimulator::setFillRate(-3);
  // The setter clamps: -3 becomes 0.0. Text from the settings is treated differently, as 1.7 above
  // fell back to the default instead of becoming 1.0.
  EXPECT_EQ(AdSimulator::instance().settings().fillRate, 0.0);
}

}  // namespace

namespace {

using namespace engine::adclients;

TEST(AdFrameClockTest, AnswersFollowTheFrameClock) {
  testsupport::TestPlatform platform;
  AdNetworks::Scope networks(AdSimMode::Threaded);
  AdSimSettings s;
  s.fillRate = 1.0;
  s.latencySeconds = 0.5;
  s.showSeconds = 2.0;
  AdSimulator::configure(s);
  TopOnClient::instance().start("a1", "k1");
  Recorder rec;
  TopOnInterstitialService& svc = TopOnClient::instance().interstitial();
  svc.setListener(&rec);
  // The clock has to be set before the load, since the answer falls due at 10.0 + 0.5 = 10.5.
  AdSimulator::instance().setFrameTime(10.0);
  svc.loadInterstitialAd("it", {});
  // One frame of the game: the time moves first, then the queue runs, so whatever fell due at t is
  // delivered within the same call.
  auto frame = [&](double t) {
    AdSimulator::instance().setFrameTime(t);
    platform.platform().dispatcher().runPending();
  };
  frame(10.48);
  EXPECT_TRUE(rec.events.empty());
  // The due time itself counts: silent at 10.48, answered at exactly 10.5.
  frame(10.5);
  EXPECT_EQ(rec.events, std::vector<std::string>{"load it"});
  svc.showInterstitialAd("it");
  frame(10.52);
  EXPECT_EQ(rec.events.back(), "show it");
  ASSERT_EQ(AdSimulator::instance().showing().size(), 1u);
  // The show time starts with the frame that opens the ad, 10.52, not with the call at 10.5. The
  // closing time is therefore 12.52, which is why the frame at 12.5 still finds it open.
  EXPECT_NEAR(AdSimulator::instance().showing()[0].secondsLeft, 2.0, 1e-9);
  frame(12.5);
  EXPECT_EQ(rec.events.back(), "show it");
  frame(12.52);
  EXPECT_EQ(rec.events.back(), "close it");
}

}  // namespace
