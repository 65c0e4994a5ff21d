// The SDK runtime: a scope starts from nothing and hides nothing of the one it replaces, which is
// back untouched afterwards; its end takes the ad manager, the router and the networks down in an
// order in which every controller still reaches what it talks to; an answer the simulator had
// already handed to the dispatcher does nothing once the runtime is gone.
#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"
#include "tests/ads/AdsFixture.h"

namespace {

using namespace adstest;
using engine::adclients::AdSimMode;
using engine::adclients::AdSimulator;
using engine::adclients::TopOnClient;
using Kemb::AdvertManager;
using Kemb::KEMBLocalization;
using Kemb::KEMBManager;
using Kemb::KEMBRuntime;
using Kemb::advertisement::TopOn::AdvertTopOnRouter;

class RuntimeTest : public AdsTest {
 protected:
  // The fixture's runtime with a started SDK, strings read and a call recorded.
  void useOuter() {
    makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it")})}));
    KEMBManager::state().m_ifInit = true;
    KEMBManager::state().m_channel = "outer";
    KEMBLocalization::getString("ok");
    AdvertManager::Instance()->getPlacement(std::string("levelend_it"))->load(nullptr, nullptr);
  }
};

TEST_F(RuntimeTest, AScopeStartsFromNothingAndPutsTheOuterRuntimeBackUntouched) {
  useOuter();
  AdvertManager* outerManager = AdvertManager::existing();
  AdSimulator* outerSimulator = &AdSimulator::instance();
  AdvertTopOnRouter* outerRouter = &AdvertTopOnRouter::instance();
  const size_t outerCalls = AdSimulator::instance().calls().size();
  ASSERT_GT(outerCalls, 0u);
  {
    KEMBRuntime::Scope inner(KEMBRuntime::Networks::Manual);
    EXPECT_EQ(AdvertManager::existing(), nullptr);
    EXPECT_EQ(KEMBManager::state().m_adManager, nullptr);
    EXPECT_FALSE(KEMBManager::state().m_ifInit);
    EXPECT_EQ(KEMBManager::state().m_channel, std::optional<std::string>(""));
    EXPECT_NE(&AdSimulator::instance(), outerSimulator);
    EXPECT_NE(&AdvertTopOnRouter::instance(), outerRouter);
    EXPECT_TRUE(AdSimulator::instance().calls().empty());
    EXPECT_EQ(TopOnClient::instance().startCount(), 0);
    EXPECT_EQ(AdSimulator::instance().mode(), AdSimMode::Manual);
    // The inner runtime starts the SDK from scratch, as a launch does.
    EXPECT_TRUE(KEMBManager::init());
    EXPECT_NE(AdvertManager::existing(), outerManager);
  }
  EXPECT_EQ(AdvertManager::existing(), outerManager);
  EXPECT_EQ(&AdSimulator::instance(), outerSimulator);
  EXPECT_EQ(&AdvertTopOnRouter::instance(), outerRouter);
  EXPECT_EQ(KEMBManager::state().m_channel, std::optional<std::string>("outer"));
  EXPECT_TRUE(KEMBManager::state().m_ifInit);
  EXPECT_EQ(AdSimulator::instance().calls().size(), outerCalls);
  EXPECT_EQ(TopOnClient::instance().startCount(), 1);
  // The outer controllers still hear their network.
  TopOnClient::instance().interstitial().deliverLoaded("it");
  EXPECT_TRUE(KEMBManager::isLoadAdvertment("levelend_it"));
}

TEST_F(RuntimeTest, TheThreadedNetworksOfAScopeAreItsOwnAndEndWithIt) {
  {
    KEMBRuntime::Scope play(KEMBRuntime::Networks::Threaded);
    EXPECT_EQ(AdSimulator::instance().mode(), AdSimMode::Threaded);
  }
  EXPECT_EQ(AdSimulator::instance().mode(), AdSimMode::Manual);
}

// The end of a runtime whose controllers are loading and showing: the controllers detach from the
// router and the clients while those still exist (a sanitizer build reports any use after free).
TEST_F(RuntimeTest, TheEndOfAStartedRuntimeTakesItsControllersDownBeforeTheirNetworks) {
  {
    KEMBRuntime::Scope run(KEMBRuntime::Networks::Manual);
    makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it"), Ad("Unity", "video")}),
                     Place("banner_position", "Banner", {Ad("TopOn", "b1"), Ad("Admob", "ab")}),
                     Place("gethint_rv", "RewardVideo", {Ad("Admob", "rv"), Ad("TopOn", "trv")})}));
    for (const char* name : {"levelend_it", "banner_position", "gethint_rv"})
      KEMBManager::loadAdvertment(name, nullptr, nullptr);
    TopOnClient::instance().interstitial().deliverLoaded("it");
    KEMBManager::showAdvertment("levelend_it", nullptr, nullptr);
    EXPECT_FALSE(AdSimulator::instance().showing().empty());
  }
  EXPECT_EQ(AdvertManager::existing(), nullptr);  // the fixture's runtime had none
}

// An answer the worker or the frame clock had already handed to the dispatcher when the runtime
// ended finds its simulator gone and does nothing.
TEST_F(RuntimeTest, AnAnswerPostedBeforeTheRuntimeEndedDoesNothingAfterIt) {
  {
    KEMBRuntime::Scope run(KEMBRuntime::Networks::Threaded);
    AdSimulator::instance().setFrameTime(0);
    makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it")})}));
    KEMBManager::loadAdvertment("levelend_it", nullptr, nullptr);
    AdSimulator::instance().setFrameTime(60);  // the answer is due: posted, not yet run
    ASSERT_GT(platform_.platform().dispatcher().pending(), 0u);
  }
  platform_.platform().dispatcher().runPending();
  EXPECT_EQ(platform_.platform().dispatcher().pending(), 0u);
  EXPECT_FALSE(KEMBManager::isLoadAdvertment("levelend_it"));
}

}  // namespace
