// Headless sessions on the shipped files with the simulated networks on the frame clock: the same
// seed gives the same ad events in the same order (fill, failure kind, latency and the random show
// policy all come from the one seeded generator); another seed gives others. A press on a shown
// banner reaches the SDK as a click.
#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "engine/World.h"
#include "sdk/Adcontrol.h"
#include "sdk/KEMBAdStatus.h"
#include "sdk/KEMBManager.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace adstest;
using engine::adclients::AdFailure;
using engine::adclients::AdSimMode;
using engine::adclients::AdSimSettings;
using engine::adclients::AdSimulator;
using Kemb::KEMBManager;

struct Session {
  testsupport::TestPlatform platform;
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk{Kemb::KEMBRuntime::Networks::Threaded};  // after the platform
  engine::World world;

  explicit Session(uint64_t seed, double fill, double bannerRefreshSeconds = 30.0) {
    AdSimSettings s;
    s.fillRate = fill;
    s.bannerRefreshSeconds = bannerRefreshSeconds;
    s.seed = seed;
    s.latencyJitter = 0.5;
    s.failureKinds["Admob"] = {AdFailure::NoFill, AdFailure::NetworkError, AdFailure::Timeout};
    s.failureKinds["TopOn"] = {AdFailure::NoFill, AdFailure::NetworkError};
    AdSimulator::configure(s);
    AdSimulator::instance().setFrameTime(0);
    world.setDispatcher(&platform.platform().dispatcher());
    world.RegisterScene(
        "Menu", [](engine::World& w) { w.CreateObject("Adcontrol")->AddComponent<Kemb::Adcontrol>(); });
    world.LoadSceneNow("Menu");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.Step(0.02f);
      AdSimulator::instance().setFrameTime(world.time().time);
    }
  }
  // Plays `levels` level ends two seconds apart, asking for the rewarded video after each.
  std::vector<std::string> play(int levels) {
    engine::GameObject* board = world.CreateObject("GameManager");
    for (int level = 0; level < levels; ++level) {
      KEMBManager::levelStart(board, std::to_string(level), level, std::string("0"));
      frames(100);
      KEMBManager::levelSuccess(board, std::to_string(level), level, std::nullopt, std::string("0"), true);
      KEMBManager::showAdvertment("gethint_rv", board, nullptr);
      frames(400);
    }
    std::vector<std::string> out;
    for (const auto& e : host->events())
      out.push_back(e.name.value_or("<none>") + " " + e.param);
    return out;
  }
};

std::vector<std::string> AdEvents(const std::vector<std::string>& all) {
  std::vector<std::string> out;
  for (const auto& e : all)
    if (e.find("event-name,") != std::string::npos)
      out.push_back(e);
  return out;
}

TEST(SeededSession, SameSeedSameEventsInOrderOtherSeedOthers) {
  std::vector<std::string> first, second, other;
  {
    Session s(7, 0.5);
    first = s.play(6);
  }
  {
    Session s(7, 0.5);
    second = s.play(6);
  }
  {
    Session s(8, 0.5);
    other = s.play(6);
  }
  ASSERT_GT(AdEvents(first).size(), 20u);
  EXPECT_EQ(first, second);
  EXPECT_NE(AdEvents(first), AdEvents(other));
}

TEST(SeededSession, PressOnTheBannerIsReportedAsAClick) {
  Session s(1, 1.0);
  s.frames(60);
  uint64_t banner = 0;
  for (const auto& ad : AdSimulator::instance().showing())
    if (ad.type == "Banner" && ad.network == "TopOn")
      banner = ad.token;
  ASSERT_NE(banner, 0u);
  EXPECT_TRUE(AdSimulator::instance().press(banner));
  EXPECT_EQ(s.host->lastParam("TopOn-Banner"), "reporter,unity|ad-id,b5bacaccb61c29|event-name,onAdClick");
  EXPECT_EQ(AdSimulator::instance().counters("TopOn").clicks, 1u);
}

// The shipped banner is TopOn's: its refreshes and impressions make no ad event, so the SDK's record
// counts them from the callbacks and must agree with what the network says it told the app.
struct BannerRefreshCase {
  double fill;
  bool someFail;  // at this fill, some refreshes fail
};
void PrintTo(const BannerRefreshCase& c, std::ostream* os) {
  *os << "fill " << c.fill << (c.someFail ? ", some refreshes fail" : ", every refresh fills");
}

class BannerRefreshCount : public ::testing::TestWithParam<BannerRefreshCase> {};

TEST_P(BannerRefreshCount, TheSdkRecordAndTheNetworkCountEveryRefreshAndImpressionAlike) {
  Session s(7, GetParam().fill, 5.0);
  s.play(4);
  const auto sdk = Kemb::KEMBAdStatus::sdkCounts();
  const auto net = Kemb::KEMBAdStatus::networkCounts();
  const auto& topon = net.at("TopOn");
  EXPECT_GE(topon.refreshes, 5u);  // a refresh every 5 s of the banner on screen
  EXPECT_GE(topon.impressions, 1u);
  EXPECT_EQ(topon.refreshFailures > 0, GetParam().someFail) << topon.refreshFailures;
  EXPECT_EQ(AdSimulator::instance().counters("TopOn").refreshes, topon.refreshes);
  for (const auto& [network, counts] : net) {
    SCOPED_TRACE(network);
    EXPECT_EQ(sdk.at(network), counts)
        << "refreshes " << sdk.at(network).refreshes << "/" << counts.refreshes << ", failed "
        << sdk.at(network).refreshFailures << "/" << counts.refreshFailures << ", impressions "
        << sdk.at(network).impressions << "/" << counts.impressions;
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, BannerRefreshCount,
                         ::testing::Values(BannerRefreshCase{1.0, false}, BannerRefreshCase{0.5, true}));

}  // namespace
