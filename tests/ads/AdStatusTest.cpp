// The mediation status panel's report: each placement with its play model, every controller's state
// (idle, loading, loaded, showing, failed) with load date, age, shows left and last error, per
// network requests and fills, and the level-end pacing state.
#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "sdk/KEMBAdStatus.h"
#include "sdk/KEMBManager.h"
#include "tests/ads/AdsFixture.h"

namespace {

using namespace adstest;
using engine::adclients::AdSimulator;
using engine::adclients::TopOnClient;
using Kemb::KEMBAdStatus;
using Kemb::KEMBManager;

class AdStatusReport : public AdsTest {
 protected:
  std::string report() { return KEMBAdStatus::text(); }
};

TEST_F(AdStatusReport, ReportsEveryControllerWithItsStateAndThePacing) {
  KEMBManager::readGbConfig(std::string(
      R"({"channel":"c","advertparam_levelend_it_levelinterval":2,"advertparam_levelend_it_levelcoolingtime":90})"));
  makeManager(
      Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "a", 60, 2), Ad("TopOn", "b", 60, 1)}, "Random"),
           Place("banner_position", "Banner", {Ad("TopOn", "ban")})}));
  EXPECT_NE(report().find("  [0] TopOn a idle, never loaded, shows left 2, last error none"),
            std::string::npos)
      << report();
  KEMBManager::loadAdvertment("levelend_it", nullptr, nullptr);
  TopOnClient::instance().interstitial().deliverLoaded("a");
  TopOnClient::instance().interstitial().deliverLoadFail("b", "4001", "Return Ad is empty.");
  advanceSeconds(7);
  // A level end that shows: the cooling starts.
  KEMBManager::ifAdvertShowCooled("levelend_it");
  KEMBManager::setAdvertShowCoolingTime("levelend_it");
  advanceSeconds(30);
  const std::string text = report();
  EXPECT_NE(text.find("placement levelend_it: Interstitial, play model Random, show on, launch gate 0"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  pacing: lowest level 0, level interval 2, countdown not started, cooling 90 s, "
                      "cooling left 60 s"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(age 37 s), shows left 2, last error none"), std::string::npos) << text;
  EXPECT_NE(text.find("  [1] TopOn b failed, never loaded, shows left 1, last error \"Return Ad is empty.\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("placement banner_position: Banner, play model Priority"), std::string::npos) << text;
  EXPECT_NE(text.find("  [0] TopOn ban idle"), std::string::npos) << text;
  EXPECT_NE(
      text.find("networks (SDK reports / network's counters):\n  Admob: requests 0/0, fills 0/0, shows 0/0, "
                "clicks 0/0, failures 0/0, fill rate -"),
      std::string::npos)
      << text;
}

// An ad past its lifetime that nobody asked for since reads as expired, not loaded; asking for it
// starts its one reload.
TEST_F(AdStatusReport, AnAdPastItsLifetimeIsShownExpired) {
  makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "a", 60, 1)})}));
  KEMBManager::loadAdvertment("levelend_it", nullptr, nullptr);
  TopOnClient::instance().interstitial().deliverLoaded("a");
  advanceSeconds(60);
  EXPECT_NE(report().find("  [0] TopOn a loaded, "), std::string::npos) << report();
  advanceSeconds(1);
  EXPECT_NE(report().find("  [0] TopOn a expired, "), std::string::npos) << report();
  EXPECT_FALSE(KEMBManager::isLoadAdvertment("levelend_it"));
  EXPECT_NE(report().find("  [0] TopOn a loading, "), std::string::npos) << report();
}

TEST_F(AdStatusReport, BeforeTheManagerStarts) {
  EXPECT_NE(report().find("the ad manager has not started"), std::string::npos);
  EXPECT_FALSE(logged("getInstance return null"));  // looking writes no error line
}

}  // namespace
