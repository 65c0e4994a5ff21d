// The whole path on the shipped configuration files, with the simulated networks answering on the
// frame clock: start-up through the boot object, ads loading, and the level-end interstitial shown
// and closed when the pacing says so.
#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "adclients/UnityAdsClient.h"
#include "engine/World.h"
#include "sdk/Adcontrol.h"
#include "sdk/KEMBManager.h"
#include "tests/ads/AdsFixture.h"

namespace {

using namespace adstest;
using engine::adclients::AdSimMode;
using engine::adclients::AdSimSettings;
using engine::adclients::AdSimulator;
using Kemb::KEMBManager;

class HeadlessFlow : public AdsTest {
 protected:
  HeadlessFlow() {
    AdSimSettings s;
    s.fillRate = 1.0;
    s.latencySeconds = 0.4;
    s.showSeconds = 5.0;
    AdSimulator::configure(s);
    AdSimulator::instance().setMode(AdSimMode::Threaded);
    world_.setDispatcher(&platform_.platform().dispatcher());
    world_.RegisterScene(
        "Menu", [](engine::World& w) { w.CreateObject("Adcontrol")->AddComponent<Kemb::Adcontrol>(); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world_.Step(0.02f);
      AdSimulator::instance().setFrameTime(world_.time().time);
    }
  }
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto& e : eventNames())
      n += e == name;
    return n;
  }
  engine::World world_;
};

TEST_F(HeadlessFlow, LevelEndInterstitialIsShownAndClosedWhenDue) {
  AdSimulator::instance().setFrameTime(0);
  world_.LoadSceneNow("Menu");
  frames(30);  // 0.6 s: the first loads are answered
  EXPECT_TRUE(KEMBManager::isLoadAdvertment("levelend_it"));
  EXPECT_TRUE(logged("KEMBMSG KEMBManager adver KEMBManager init"));
  EXPECT_TRUE(
      logged("reportEvent name Admob-Interstitial param reporter,unity|ad-id,"
             "ca-app-pub-3940256099942544/1033173712|event-name,onAdReady"));
  EXPECT_FALSE(AdSimulator::instance().showing().empty());  // the banner shows itself once loaded

  engine::GameObject* board = world_.CreateObject("GameManager");
  for (int level = 0; level < 3; ++level) {
    KEMBManager::levelStart(board, std::to_string(level), level, std::string("0"));
    frames(50);
    KEMBManager::levelSuccess(board, std::to_string(level), level, std::nullopt, std::string("0"), true);
    EXPECT_EQ(count("iner_trigger"), level < 2 ? 0u : 1u) << "level " << level;
  }
  frames(2);
  auto showing = AdSimulator::instance().showing();
  auto it =
      std::find_if(showing.begin(), showing.end(), [](const auto& a) { return a.type == "Interstitial"; });
  ASSERT_NE(it, showing.end());
  EXPECT_EQ(it->network, "Admob");
  EXPECT_EQ(params("Admob-Interstitial").back(),
            "reporter,unity|ad-id,ca-app-pub-3940256099942544/1033173712|event-name,request");  // showTimes 1
  frames(260);  // 5.2 s later it has closed by itself
  bool closed = false;
  for (const auto& p : params("Admob-Interstitial"))
    closed |= p.find("event-name,onAdClosed|event-value,AdClosed") != std::string::npos;
  EXPECT_TRUE(closed);
  EXPECT_EQ(engine::Platform::get().prefs().getInt("advertparam_levelend_it_levelinterval"), 2);
}

// Every network of the shipped configuration fills at fill rate 1: Unity prepares its placements
// by itself after start-up, nobody has to ask it first.
TEST_F(HeadlessFlow, EveryConfiguredNetworkReportsReadyAtFullFill) {
  AdSimulator::instance().setFrameTime(0);
  world_.LoadSceneNow("Menu");
  frames(60);
  for (const char* event : {"Admob-Interstitial", "Admob-RewardVideo", "TopOn-Interstitial",
                            "TopOn-RewardVideo", "TopOn-Banner", "Unity-Interstitial", "Unity-RewardVideo"}) {
    bool ready = false;
    for (const auto& p : params(event))
      ready |= p.find("event-name,onAdReady") != std::string::npos;
    EXPECT_TRUE(ready) << event;
  }
}

// At fill rate 0, a game that asks for the level-end ad at every frame gets a Unity preparation
// only once each back-off has run out, and the back-off doubles after each no-fill.
TEST_F(HeadlessFlow, UnityBacksOffWithGrowingDelaysAtNoFill) {
  AdSimulator::setFillRate(0.0);
  AdSimulator::instance().setFrameTime(0);
  world_.LoadSceneNow("Menu");
  for (int i = 0; i < 50 * 40; ++i) {  // 40 s
    KEMBManager::loadAdvertment("levelend_it", nullptr, nullptr);
    frames(1);
  }
  std::vector<std::string> delays;
  for (const auto& c : AdSimulator::instance().calls("Unity", "nofill"))
    if (c.unitId == "video")
      delays.push_back(c.detail);
  // Each back-off is twice as long, up to a minute (0.4 s latency per attempt besides).
  EXPECT_EQ(delays, (std::vector<std::string>{"2", "4", "8", "16", "32"}));
  EXPECT_EQ(engine::adclients::UnityAdsClient::retryDelay(6), 60.0);
  EXPECT_EQ(engine::adclients::UnityAdsClient::retryDelay(30), 60.0);
  EXPECT_EQ(count("Unity-Interstitial"), delays.size());  // one request per preparation, no failure report
}

}  // namespace
