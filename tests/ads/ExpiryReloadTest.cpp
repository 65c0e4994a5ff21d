// An ad that outlives its lifetime is prepared again once per expiry, whatever its network: one
// reload request and one information line, however often the placement asks in between, and the
// same again after the next fill expires.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "adclients/AdMobInterstitialAd.h"
#include "adclients/AdMobRewardedAd.h"
#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"
#include "engine/Log.h"
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/admob/AdvertAdmobRewardedVideoController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"
#include "sdk/advertisement/unity/AdvertUnityRewardedVideoController.h"
#include "tests/ads/AdsFixture.h"

namespace {

using namespace adstest;
using namespace engine::adclients;
using Kemb::AdvertBaseController;
namespace Admob = Kemb::advertisement::Admob;
namespace TopOn = Kemb::advertisement::TopOn;
namespace Unity = Kemb::advertisement::Unity;

// One row of the suite. A failure in a row points at one network's controller, since the test body
// is the same for all rows.
struct ExpiryCase {
  const char* name;  // "<network> <kind>"
  std::function<std::unique_ptr<AdvertBaseController>(const nlohmann::json&)> make;
  std::function<void(AdvertBaseController&)> fill;  // the network answers the last load with an ad
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ExpiryCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const ExpiryCase& c, std::ostream* os) {
  *os << c.name;
}

class ExpiryReload : public AdsTest, public ::testing::WithParamInterface<ExpiryCase> {
 protected:
  // The Unity rows call load() straight on a controller and no start-up code runs here, so the
  // shared client is initialised before any controller exists.
  ExpiryReload() { UnityAdsClient::instance().Initialize("g", false); }
  // Totals run over the whole test and are not reset between rounds, so the expected values grow:
  // 1 after the first load, 2 after the first expiry, 3 after the second.
  size_t requests() const {
    size_t n = 0;
    for (const auto& e : host_->events())
      n += e.param.find("event-name,request") != std::string::npos;
    return n;
  }
  // The expiry lines logged so far, and whether each was an information line.
  size_t expiryLines(bool* allInfo) const {
    // With no matching line the result is 0 and allInfo stays true, so the flag means something
    // only together with the count. One line at another level turns it false for good.
    size_t n = 0;
    *allInfo = true;
    for (const auto& e : platform_.log().entries())
      if (e.line.find("CacheTime touch, reload") != std::string::npos) {
        ++n;
        *allInfo &= e.level == engine::LogLevel::Info;
      }
    return n;
  }
};

// The test calls load() once only. Later requests must come from the controller itself, noticed
// while Loaded() is being polled.
TEST_P(ExpiryReload, ExpiredAdIsPreparedAgainOncePerExpiry) {
  const ExpiryCase& c = GetParam();
  auto ctl = c.make(Ad("x", "unit", 60, 0));
  RecordingControllerListener listener;
  ctl->load(nullptr, &listener);
  ASSERT_EQ(requests(), 1u);
  c.fill(*ctl);
  ASSERT_TRUE(ctl->Loaded());

  // Starts false so that the check on it below can pass only after expiryLines() has written it.
  bool info = false;
  // The second round shows that a fill arms the expiry again: a controller that reloads only for
  // its first ad would pass round 1 and stop at 2 requests in round 2.
  for (int round = 1; round <= 2; ++round) {
    advanceSeconds(61);
    // Nothing is delivered between the polls, so the reload stays unanswered. Five polls must
    // still add one request and one line, not five.
    for (int poll = 0; poll < 5; ++poll)
      EXPECT_FALSE(ctl->Loaded()) << "round " << round << " poll " << poll;
    EXPECT_EQ(requests(), 1u + round) << "one reload per expiry, round " << round;
    EXPECT_EQ(expiryLines(&info), static_cast<size_t>(round)) << "one line per expiry";
    EXPECT_TRUE(info) << "an expiry is the normal course, not an error";
    // Answers the controller's own reload request. The ad is ready again and its lifetime starts
    // anew, which the next round relies on.
    c.fill(*ctl);
    EXPECT_TRUE(ctl->Loaded()) << "round " << round;
  }
}

// Gives each controller type a plain function of the same signature, which fits ExpiryCase::make.
// A type used here needs a constructor taking the entry, two strings and a bool.
template <class T>
std::unique_ptr<AdvertBaseController> Make(const nlohmann::json& entry) {
  return std::make_unique<T>(entry, "app", "desc", false);
}

// The TopOn and Unity rows deliver through the shared client by ad id, so "unit" must match the id
// the test puts into its entry. The AdMob rows go through the ad object held by the controller.
INSTANTIATE_TEST_SUITE_P(
    Networks, ExpiryReload,
    ::testing::Values(
        ExpiryCase{
            "Admob interstitial", Make<Admob::AdvertAdmobInterstitialController>,
            [](AdvertBaseController& c) {
              // The cast is valid only because make in the same row builds exactly this type;
              // change both together. The ad object is asked for at each fill, so the one
              // currently held gets the answer.
              static_cast<Admob::AdvertAdmobInterstitialController&>(c).interstitialAd()->deliverLoaded();
            }},
        ExpiryCase{"Admob rewarded", Make<Admob::AdvertAdmobRewardedVideoController>,
                   [](AdvertBaseController& c) {
                     static_cast<Admob::AdvertAdmobRewardedVideoController&>(c).rewardedAd()->deliverLoaded();
                   }},
        ExpiryCase{
            "TopOn interstitial", Make<TopOn::AdvertTopOnInterstitialController>,
            [](AdvertBaseController&) { TopOnClient::instance().interstitial().deliverLoaded("unit"); }},
        ExpiryCase{
            "TopOn rewarded", Make<TopOn::AdvertTopOnRewardedVideoController>,
            [](AdvertBaseController&) { TopOnClient::instance().rewardedVideo().deliverLoaded("unit"); }},
        ExpiryCase{"Unity interstitial", Make<Unity::AdvertUnityInterstitialController>,
                   [](AdvertBaseController&) { UnityAdsClient::instance().deliverReady("unit"); }},
        ExpiryCase{"Unity rewarded", Make<Unity::AdvertUnityRewardedVideoController>,
                   [](AdvertBaseController&) { UnityAdsClient::instance().deliverReady("unit"); }}),
    [](const ::testing::TestParamInfo<ExpiryCase>& info) {
      // gtest accepts only letters, digits and underscores in a generated test name, so "Admob
      // interstitial" becomes "Admob_interstitial". Names must also differ between rows.
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ')
          ch = '_';
      return name;
    });

}  // namespace
