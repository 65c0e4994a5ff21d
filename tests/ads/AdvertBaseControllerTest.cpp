// The controller base: lifetime and show-limit rules, load-and-show, state after events, the
// relay-before-report order and the report parameter strings.
#include <gtest/gtest.h>

#include <iomanip>

#include "adclients/AdMobInterstitialAd.h"
#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "engine/Log.h"
#include "sdk/KEMBJson.h"
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/Printers.h"

namespace {

using namespace adstest;
using engine::adclients::AdSimulator;
using engine::adclients::TopOnClient;
using Kemb::AdvertBaseController;
using Kemb::advertisement::Admob::AdvertAdmobInterstitialController;
using Kemb::advertisement::TopOn::AdvertTopOnBannerController;
using Kemb::advertisement::TopOn::AdvertTopOnInterstitialController;

// Checks the rules common to all ad controllers by running them through concrete TopOn and AdMob
// ones: when an ad expires, when showing it forces a reload, how a pending show ends, and what is
// relayed and reported. A typical test loads a controller, then either delivers the network's
// answer through TopOnClient by placement id or calls the controller's event handler directly. It
// then reads the controller's state and counts the requests recorded by the simulator. Lifetimes,
// show limits and malformed entries are tables of cases.
class ControllerBaseTest : public AdsTest {
 protected:
  std::unique_ptr<AdvertTopOnInterstitialController> topOnInterstitial(int loadSecond, int showTimes,
                                                                       const std::string& id = "it1") {
    return std::make_unique<AdvertTopOnInterstitialController>(Ad("TopOn", id, loadSecond, showTimes), "app",
                                                               "desc", false);
  }
  // Counts the requests the network received for this id, so a load() that the controller ignored
  // does not show up. The comparison adds 0 or 1.
  size_t loadRequests(const std::string& id) {
    size_t n = 0;
    for (const auto& c : AdSimulator::instance().calls("TopOn", "interstitial.load"))
      n += c.unitId == id;
    return n;
  }
  RecordingControllerListener listener_;
};

struct LifetimeCase {
  int loadSecond;
  // Seconds from the delivered load to the question; fractional so that ages just past the limit
  // can be tested.
  double askedAfter;
  bool loaded;
};

// With the default precision of 6, 1e7 would print as 1e+07; with 10 it prints as 10000000.
void PrintTo(const LifetimeCase& c, std::ostream* os) {
  *os << "lifetime " << c.loadSecond << " s asked after " << std::setprecision(10) << c.askedAfter << " s"
      << (c.loaded ? " loaded" : " expired");
}

class LifetimeRule : public ControllerBaseTest, public ::testing::WithParamInterface<LifetimeCase> {};

TEST_P(LifetimeRule, ExpiredAdReloadsAndAnswersFalse) {
  const LifetimeCase c = GetParam();
  auto ctl = topOnInterstitial(c.loadSecond, 0);
  ctl->load(nullptr, &listener_);
  TopOnClient::instance().interstitial().deliverLoaded("it1");
  advanceSeconds(c.askedAfter);
  // Must come before the checks below, because asking is what starts the reload. With a lifetime
  // of 60 and an age of 61, this call returns false, logs the expiry, sends request number 2 and
  // leaves the state at loading.
  EXPECT_EQ(ctl->Loaded(), c.loaded);
  EXPECT_EQ(logged("TopOnIntersController adver ID it1 source TopOn CacheTime touch, reload"), !c.loaded);
  EXPECT_EQ(loadRequests("it1"), c.loaded ? 1u : 2u);
  EXPECT_EQ(ctl->state(),
            c.loaded ? AdvertBaseController::STATE_LOADED : AdvertBaseController::STATE_LOADING);
}

// Expiry needs a whole second beyond the limit: with 60, the ages 60.0 and 60.9 still count as
// loaded and 61.0 does not. A lifetime of 0 or below switches the rule off, so those ads are still
// loaded after 10,000,000 seconds.
INSTANTIATE_TEST_SUITE_P(Cases, LifetimeRule,
                         ::testing::Values(LifetimeCase{60, 60.0, true}, LifetimeCase{60, 61.0, false},
                                           LifetimeCase{60, 60.9, true}, LifetimeCase{0, 1e7, true},
                                           LifetimeCase{-3, 1e7, true}),
                         testsupport::PrintedName());

TEST_F(ControllerBaseTest, LifetimeRuleIgnoresBannersAndClockSetBack) {
  // The banner's lifetime is 1 second, yet it still counts as loaded after an hour.
  AdvertTopOnBannerController banner(Ad("TopOn", "b1", 1, 0), "app", "desc", false);
  banner.load(nullptr, nullptr);
  TopOnClient::instance().banner().deliverLoaded("b1");
  advanceSeconds(3600);
  EXPECT_TRUE(banner.Loaded());

  auto ctl = topOnInterstitial(60, 0);
  ctl->load(nullptr, nullptr);
  TopOnClient::instance().interstitial().deliverLoaded("it1");
  advanceSeconds(-86400);  // clock set back: negative elapsed time is within the lifetime
  EXPECT_TRUE(ctl->Loaded());
}

// With a lifetime set and the load date still 0, Loaded() itself sends the first request, although
// nobody called load(). Callers that merely ask can therefore cause network traffic.
TEST_F(ControllerBaseTest, NeverLoadedControllerWithLifetimeStartsALoadWithoutOverflow) {
  auto ctl = topOnInterstitial(60, 0);
  EXPECT_EQ(ctl->loadDate(), 0);
  EXPECT_FALSE(ctl->Loaded());
  EXPECT_EQ(loadRequests("it1"), 1u);
  EXPECT_FALSE(ctl->Loaded());  // asked again while loading: no second request
  EXPECT_EQ(loadRequests("it1"), 1u);
}

struct ShowLimitCase {
  int showTimes;
  int shows;
  // Includes the initial load, so 1 means no reload and 2 means one.
  size_t loads;
};

void PrintTo(const ShowLimitCase& c, std::ostream* os) {
  *os << "limit " << c.showTimes << " shown " << c.shows << " loads " << c.loads;
}

class ShowLimitRule : public ControllerBaseTest, public ::testing::WithParamInterface<ShowLimitCase> {};

TEST_P(ShowLimitRule, ReloadsOnceTheLimitIsReached) {
  const ShowLimitCase c = GetParam();
  auto ctl = topOnInterstitial(0, c.showTimes);
  ctl->load(nullptr, &listener_);
  TopOnClient::instance().interstitial().deliverLoaded("it1");
  // The show event is what raises the count, so the handler is called directly and show() is not
  // needed.
  for (int i = 0; i < c.shows; ++i)
    ctl->onInterstitialAdShow("it1", {});
  EXPECT_EQ(loadRequests("it1"), c.loads);
  // showTimes() is the number of shows so far, not the configured limit. It keeps its value when
  // the reload is requested: with limit 2 and two shows it still reads 2.
  EXPECT_EQ(ctl->showTimes(), c.shows);
  EXPECT_EQ(logged("showDate touch, reload"), c.loads > 1);
}

// Limits of 0 and -1 mean no limit, so five shows leave the single initial load.
INSTANTIATE_TEST_SUITE_P(Cases, ShowLimitRule,
                         ::testing::Values(ShowLimitCase{1, 1, 2}, ShowLimitCase{2, 1, 1},
                                           ShowLimitCase{2, 2, 2}, ShowLimitCase{0, 5, 1},
                                           ShowLimitCase{-1, 5, 1}),
                         testsupport::PrintedName());

// close() does not cancel a pending show: the load that completes afterwards still makes one show
// call. The flag is down once the show event has arrived.
TEST_F(ControllerBaseTest, LoadAndShowShowsWhenTheLoadCompletesEvenAfterClose) {
  auto ctl = topOnInterstitial(0, 0);
  EXPECT_TRUE(ctl->loadAndShow(nullptr, &listener_));
  EXPECT_TRUE(ctl->loadAndShowPending());
  ctl->close();
  EXPECT_TRUE(ctl->loadAndShowPending());
  TopOnClient::instance().interstitial().deliverLoaded("it1");
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.show").size(), 1u);
  ctl->onInterstitialAdShow("it1", {});
  EXPECT_FALSE(ctl->loadAndShowPending());
}

TEST_F(ControllerBaseTest, FailedLoadDropsThePendingShow) {
  auto ctl = topOnInterstitial(0, 0);
  ctl->loadAndShow(nullptr, &listener_);
  TopOnClient::instance().interstitial().deliverLoadFail("it1", "4001", "no fill");
  EXPECT_EQ(ctl->state(), AdvertBaseController::STATE_ERROR);
  EXPECT_FALSE(ctl->loadAndShowPending());
  // Passing a null listener keeps the earlier one, which is why listener_ still hears "onAdLoaded"
  // at the end. The failure has cleared the pending show, so this second load completes without a
  // show call.
  ctl->load(nullptr, nullptr);  // usable again: a new request
  EXPECT_EQ(loadRequests("it1"), 2u);
  TopOnClient::instance().interstitial().deliverLoaded("it1");
  EXPECT_TRUE(AdSimulator::instance().calls("TopOn", "interstitial.show").empty());
  EXPECT_EQ(listener_.events, (std::vector<std::string>{"onAdError no fill", "onAdLoaded"}));
}

// The listener already sees the new state when the relay arrives, and the report follows it.
class StateProbe : public RecordingControllerListener {
 public:
  // Takes a snapshot at the moment of the relay and does not add to events.
  void onAdLoaded(AdvertBaseController* c) override {
    state = c->state();
    reportsBefore = host->events().size();
  }
  // If the relay never came, this start value would fail the comparison with STATE_LOADED.
  // reportsBefore could not reveal that, since its start value 0 is also the expected result.
  int32_t state = -99;
  size_t reportsBefore = 0;
  // Must be set before a load is delivered, because onAdLoaded() dereferences it without a check.
  testsupport::RecordingHost* host = nullptr;
};

TEST_F(ControllerBaseTest, RelayComesBeforeTheReport) {
  StateProbe probe;
  probe.host = &*host_;
  auto ctl = topOnInterstitial(0, 0);
  ctl->load(nullptr, &probe);
  // Removes the load request's own report, so any event the probe counts would be a report sent
  // ahead of the relay.
  host_->clear();
  TopOnClient::instance().interstitial().deliverLoaded("it1");
  EXPECT_EQ(probe.state, AdvertBaseController::STATE_LOADED);
  EXPECT_EQ(probe.reportsBefore, 0u);
  EXPECT_EQ(host_->events().size(), 1u);
}

TEST_F(ControllerBaseTest, ReportStringsAndLogLines) {
  auto ctl = topOnInterstitial(0, 0);
  ctl->load(nullptr, &listener_);
  // An error text that is present but empty still produces "|event-value," with nothing after it.
  // The error code "3" does not enter the report.
  ctl->onInterstitialAdLoadFail("it1", "3", "");
  ctl->onInterstitialAdClose("it1", {});
  EXPECT_EQ(
      params("TopOn-Interstitial"),
      (std::vector<std::string>{"reporter,unity|ad-id,it1|event-name,request",
                                "reporter,unity|ad-id,it1|event-name,onAdFailed|event-value,",
                                "reporter,unity|ad-id,it1|event-name,onAdClosed|event-value,AdClosed"}));
  EXPECT_TRUE(
      logged("KEMBMSG AdvertBaseController TopOnIntersController adver ID it1 source TopOn load called"));
}

TEST_F(ControllerBaseTest, ErrorWithoutTextReportsNoValue) {
  AdvertAdmobInterstitialController ctl(Ad("Admob", "u1"), "app", "desc", false);
  ctl.load(nullptr, nullptr);
  host_->clear();
  // A network failure with no text at all.
  struct Probe : AdvertAdmobInterstitialController {
    using AdvertAdmobInterstitialController::AdvertAdmobInterstitialController;
    // Calls the base handler from within a subclass, with no text at all. The report then ends at
    // onAdFailed, unlike the empty text in the test above, which keeps the value pair.
    void fail() { baseOnError(std::nullopt); }
  } probe(Ad("Admob", "u2"), "app", "desc", false);
  probe.fail();
  EXPECT_EQ(params("Admob-Interstitial"),
            (std::vector<std::string>{"reporter,unity|ad-id,u2|event-name,onAdFailed"}));
  EXPECT_TRUE(logged("AdmobIntersController ID u2 source Admob baseOnError "));
}

// In debug mode a and b request the same test unit, yet they differ because "u1" and "u2" were
// configured. a and c are equal although only a is in debug mode, and d differs despite its equal
// id because it belongs to another network.
TEST_F(ControllerBaseTest, EqualsComparesConfiguredIdsNotTestIds) {
  AdvertAdmobInterstitialController a(Ad("Admob", "u1"), "app", "desc", true);
  AdvertAdmobInterstitialController b(Ad("Admob", "u2"), "app", "desc", true);
  AdvertAdmobInterstitialController c(Ad("Admob", "u1"), "app", "desc", false);
  AdvertTopOnInterstitialController d(Ad("TopOn", "u1"), "app", "desc", false);
  EXPECT_EQ(a.unitId(), b.unitId());
  EXPECT_FALSE(a.Equals(b));
  EXPECT_TRUE(a.Equals(c));
  EXPECT_FALSE(a.Equals(d));
}

struct BadEntryCase {
  const char* name;
  nlohmann::json entry;
  // The JSON key that the exception must name.
  std::string member;
};

void PrintTo(const BadEntryCase& c, std::ostream* os) {
  *os << c.name;
}

class MalformedEntry : public ControllerBaseTest, public ::testing::WithParamInterface<BadEntryCase> {};

TEST_P(MalformedEntry, ConstructionFailsNamingTheMember) {
  try {
    AdvertTopOnInterstitialController ctl(GetParam().entry, "app", "desc", false);
    // Reached only when the constructor accepts the bad entry; without it, such a case would pass
    // unnoticed.
    FAIL() << "constructed";
  } catch (const Kemb::KEMBJsonError& e) {
    EXPECT_EQ(e.member(), GetParam().member);
  }
}

// Bad numbers are refused, not adjusted: 1.5 is not cut to 1, and 4294967296 is 2^32, which would
// become 0 if cut to 32 bits and so silently turn the lifetime rule off.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedEntry,
    ::testing::Values(BadEntryCase{"LoadSecondMissing", {{"adid", "x"}, {"showTimes", 1}}, "loadSecond"},
                      BadEntryCase{"ShowTimesMissing", {{"adid", "x"}, {"loadSecond", 1}}, "showTimes"},
                      BadEntryCase{"LoadSecondNotANumber",
                                   {{"adid", "x"}, {"loadSecond", "soon"}, {"showTimes", 1}},
                                   "loadSecond"},
                      BadEntryCase{"ShowTimesNotAnInteger",
                                   {{"adid", "x"}, {"loadSecond", 1}, {"showTimes", 1.5}},
                                   "showTimes"},
                      BadEntryCase{"LoadSecondPast32Bits",
                                   {{"adid", "x"}, {"loadSecond", 4294967296LL}, {"showTimes", 1}},
                                   "loadSecond"}),
    testsupport::PrintedName());

// A numeric adid is turned into text and the string "30" is read as a number, whereas "soon" above
// is refused. A missing adid is no error and leaves the configured id as nullopt, and neither
// entry here needs a "source".
TEST_F(ControllerBaseTest, NumericAdidAndStringIntegersAreRead) {
  AdvertTopOnInterstitialController ctl({{"adid", 12345}, {"loadSecond", "30"}, {"showTimes", 2}}, "app",
                                        "desc", false);
  EXPECT_EQ(ctl.configuredId(), "12345");
  EXPECT_EQ(ctl.validLoadSeconds(), 30);
  AdvertTopOnInterstitialController noId({{"loadSecond", 0}, {"showTimes", 0}}, "app", "desc", false);
  EXPECT_EQ(noId.configuredId(), std::nullopt);
}

}  // namespace
