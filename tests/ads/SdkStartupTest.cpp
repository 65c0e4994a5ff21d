// SDK start-up: the launch count, the choice between the stored and the shipped game-box
// configuration by channel, reading the configuration, a malformed ad configuration surviving as
// an error line, and the boot object's single instance across scene loads.
#include <gtest/gtest.h>

#include <fstream>

#include "adclients/AdSimulator.h"
#include "engine/World.h"
#include "sdk/Adcontrol.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/Printers.h"

namespace {

using namespace adstest;
using engine::adclients::AdSimulator;
using Kemb::KEMBManager;
using Kemb::KEMBUtil;

// An assets folder with the given shipped files (none: the file is absent).
class AssetsFolder {
 public:
  AssetsFolder(const std::optional<std::string>& gbcfg, const std::optional<std::string>& adcfg) {
    // The folder has to exist before the writes below, since an output stream creates files but
    // not directories, and a failed open would go unnoticed here.
    std::filesystem::create_directories(dir_.path() / "StreamingAssets");
    write("StreamingAssets/gbcfg.json", gbcfg);
    write("StreamingAssets/adcfg.json", adcfg);
    write("settings.json", std::string("{}"));
  }
  // Refers into this object, so the folder must outlive whatever holds the reference.
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  // nullopt leaves the file absent, while an empty string would create an empty file. The stream
  // closes at the end of the statement, so the text is on disk on return.
  void write(const std::string& name, const std::optional<std::string>& text) {
    if (text)
      std::ofstream(dir_.path() / name) << *text;
  }
  testsupport::TempDir dir_;
};

// A well-formed ad document shared by all choice cases, so that only the game-box documents vary
// between them.
const std::string kAd = Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it")})}).dump();

// In the cases "L" marks the stored document and "S" the shipped one, so the expected appname
// tells which was chosen.
struct ChoiceCase {
  std::string name;
  std::optional<std::string> stored;
  std::optional<std::string> shipped;
  std::optional<std::string> appname;  // the chosen document's "appname"
  std::string line;                    // a line the choice must log
  bool setAside = false;               // the stored copy cannot be read: moved to "gbconfig_aside"
};

// Without this gtest would print the case as raw bytes in its messages.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

// Not built on AdsTest, because each case needs its own assets folder before the platform is
// constructed.
class GameBoxChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(GameBoxChoice, ChoosesByChannel) {
  const ChoiceCase& c = GetParam();
  AssetsFolder assets(c.shipped, kAd);
  testsupport::TestPlatform platform(engine::SystemLanguage::English, assets.path());
  testsupport::ScopedRecordingHost host;
  // Declared after the folder, platform and host, so it is torn down before them. The stored copy
  // is written once this runtime is in place and before init(), which reads it.
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);
  if (c.stored)
    KEMBUtil::setPreferenceString("gbconfig", *c.stored);
  EXPECT_TRUE(KEMBManager::init());
  EXPECT_EQ(KEMBManager::state().m_appname, c.appname) << c.name;
  EXPECT_TRUE(platform.log().contains(c.line)) << c.name;
  // The launch counts once whichever document is chosen, even when there is none.
  EXPECT_EQ(KEMBUtil::AppRunCount(), 1);
  // The ad manager does not depend on a game-box document; it is there in the "nothing at all"
  // case too.
  EXPECT_NE(KEMBManager::state().m_adManager, nullptr);
  if (c.setAside) {
    // The unreadable text is moved, not copied: the usual key is left absent, so the next launch
    // does not meet it again, and the text is kept unchanged under the other key.
    EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig"), std::nullopt);
    EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig_aside"), c.stored);
  } else if (c.stored) {  // a stored copy that lost is kept for the next launch
    EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig"), c.stored);
  }
}

// An empty stored copy counts as absent. Channels are compared exactly, so "a" and "A" differ.
// Without a shipped copy the stored one is used with no channel to match. For "{broken" the error
// is at byte 2, counted from 1: the "b" directly after the brace. With no document at all the
// appname stays at its initial empty string, whereas a document that lacks the field sets it to
// nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameBoxChoice,
    ::testing::Values(
        ChoiceCase{"first launch", std::nullopt, R"({"channel":"a","appname":"S"})", "S",
                   R"(KEMBManager read localCFG null use assets {"channel":"a","appname":"S"})"},
        ChoiceCase{"empty stored copy", "", R"({"channel":"a","appname":"S"})", "S",
                   "KEMBManager read localCFG null use assets"},
        ChoiceCase{"same channel", R"({"channel":"a","appname":"L"})", R"({"channel":"a","appname":"S"})",
                   "L", "KEMBManager read localChannel a assetsChannel a"},
        ChoiceCase{"channel differs in case", R"({"channel":"a","appname":"L"})",
                   R"({"channel":"A","appname":"S"})", "S", "Init with diff channel local a assets A"},
        ChoiceCase{"no shipped copy", R"({"channel":"a","appname":"L"})", std::nullopt, "L",
                   "KEMBManager read assetsCFG "},
        ChoiceCase{"stored copy not JSON", "{broken", R"({"channel":"a","appname":"S"})", "S",
                   "KEMBMSG KEMBUtil stored gbconfig: at byte 2: not valid JSON", true},
        ChoiceCase{"stored copy without channel", R"({"appname":"L"})", R"({"channel":"a","appname":"S"})",
                   "S", "stored gbconfig has no channel"},
        ChoiceCase{"nothing at all", std::nullopt, std::nullopt, "", "Can not find gbcfg.json"},
        ChoiceCase{"shipped copy without appname", std::nullopt, R"({"channel":"a"})", std::nullopt,
                   "read gbcfg {\"channel\":\"a\"}"}),
    testsupport::PrintedName());

class StartupTest : public AdsTest {};

TEST_F(StartupTest, TheLaunchCountStaysAtItsLargestValue) {
  // Stores the largest value first; the launch that follows would overflow a plain increment, so
  // the count has to stop there.
  KEMBUtil::AppRunCount(INT32_MAX);
  EXPECT_TRUE(KEMBManager::init());
  EXPECT_EQ(KEMBUtil::AppRunCount(), INT32_MAX);
}

TEST_F(StartupTest, SecondInitCountsNothing) {
  EXPECT_TRUE(KEMBManager::init());
  EXPECT_FALSE(KEMBManager::init());
  // Both calls write the opening line, so the log shows two while the launch count below stays at
  // one.
  EXPECT_EQ(loggedCount("KEMBMSG KEMBManager adver KEMBManager init"), 2u);
  EXPECT_EQ(KEMBUtil::AppRunCount(), 1);
  EXPECT_EQ(KEMBManager::channel(), "googleplay");
  EXPECT_EQ(KEMBManager::getGBConfigString("appname"), "Mirrorshot");
  // A key the document does not have gives nullopt, not an empty string.
  EXPECT_EQ(KEMBManager::getGBConfigString("base_application_id"), std::nullopt);
  EXPECT_EQ(KEMBManager::getGBConfigString("advertparam_levelend_it_lowerlevel"), "2");
}

TEST_F(StartupTest, ConfigurationReadingRules) {
  EXPECT_EQ(KEMBManager::getGBConfigString("appname"), std::nullopt);  // nothing loaded yet
  KEMBManager::readGbConfig(R"({"appname":"A","debug":true,"uselocal":true})");
  EXPECT_TRUE(KEMBManager::ifDebug());
  EXPECT_TRUE(KEMBManager::ifLocal());
  // The document has no channel, so the value becomes nullopt. Strings follow the last document
  // read, while the two flags keep their value when absent, as the next step shows.
  EXPECT_EQ(KEMBManager::channel(), std::nullopt);
  KEMBManager::readGbConfig(R"({"appname":"B"})");  // absent flags keep their values
  EXPECT_TRUE(KEMBManager::ifDebug());
  EXPECT_EQ(KEMBManager::state().m_appname, "B");
  // Empty and missing text are both ignored, so the values of the last good document remain.
  KEMBManager::readGbConfig(std::string(""));
  KEMBManager::readGbConfig(std::nullopt);
  EXPECT_EQ(KEMBManager::state().m_appname, "B");
  KEMBManager::readGbConfig(std::string("[1,2]"));  // not an object: error line, nothing changes
  EXPECT_EQ(KEMBManager::state().m_appname, "B");
  EXPECT_TRUE(logged("read gbcfg failed"));
}

TEST_F(StartupTest, DebugDocumentStartsTheAdManagerInDebugMode) {
  // The channel must equal the shipped one, or the shipped document would be chosen and this debug
  // flag never read. The flag then has to reach the ad manager that init() creates.
  KEMBUtil::setPreferenceString("gbconfig", R"({"channel":"googleplay","debug":true})");
  KEMBManager::init();
  ASSERT_NE(KEMBManager::state().m_adManager, nullptr);
  EXPECT_TRUE(KEMBManager::state().m_adManager->ifDebug());
}

TEST_F(StartupTest, MalformedAdConfigurationIsAnErrorLineAndStartUpCompletes) {
  // The second placement has no launchTime. Indexes count from zero, so the error line names it as
  // placeList[1].
  nlohmann::json doc = Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it")}),
                            {{"name", "broken"}, {"type", "Banner"}, {"show", true}}});
  KEMBUtil::setPreferenceString("adconfig", doc.dump());
  EXPECT_TRUE(KEMBManager::init());
  EXPECT_TRUE(KEMBManager::state().m_ifInit);
  ASSERT_NE(KEMBManager::state().m_adManager, nullptr);
  // The well-formed placement ahead of the broken one stays usable; only the broken one is
  // missing.
  EXPECT_NE(KEMBManager::state().m_adManager->getPlacement(std::string("levelend_it")), nullptr);
  EXPECT_EQ(KEMBManager::state().m_adManager->getPlacement(std::string("broken")), nullptr);
  bool errorLine = false;
  for (const auto& e : platform_.log().entries())
    errorLine |=
        e.level == engine::LogLevel::Error && e.line.find("placeList[1].launchTime") != std::string::npos;
  EXPECT_TRUE(errorLine);
}

TEST_F(StartupTest, BootObjectIsOneInstanceAcrossSceneLoadsAndCountsTheLaunchOnce) {
  engine::World world;
  // Every load of Menu creates another Adcontrol, while Game creates none. So Game tests that the
  // first object survives a scene change, and the Menu loads that a newcomer does not replace it.
  world.RegisterScene("Menu",
                      [](engine::World& w) { w.CreateObject("Adcontrol")->AddComponent<Kemb::Adcontrol>(); });
  world.RegisterScene("Game", [](engine::World& w) { w.CreateObject("Board"); });
  world.LoadSceneNow("Menu");
  world.Step(0.02f);
  Kemb::Adcontrol* first = Kemb::Adcontrol::instance.get();
  ASSERT_NE(first, nullptr);
  // Menu comes twice in a row so that a reload of the current scene is covered as well.
  for (const char* scene : {"Game", "Menu", "Menu"}) {
    world.LoadScene(scene);
    // Two frames pass before the checks, which leaves time for both the scene change and the
    // removal of a surplus object.
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(Kemb::Adcontrol::instance.get(), first) << scene;
    EXPECT_EQ(world.FindObjectsOfType<Kemb::Adcontrol>().size(), 1u) << scene;
  }
  EXPECT_EQ(KEMBUtil::AppRunCount(), 1);
  EXPECT_EQ(loggedCount("KEMBManager adver KEMBManager init"), 1u);
  // The three first requests: every unit of the level-end, banner and hint placements loads.
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.load").size(), 1u);
  // One request per unit after four scene loads also shows that the later Menu loads did not ask
  // again.
  EXPECT_EQ(AdSimulator::instance().calls("Admob", "interstitial.load").size(), 1u);
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "banner.load").size(), 1u);
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "rewarded.load").size(), 1u);
  EXPECT_EQ(AdSimulator::instance().calls("Admob", "rewarded.load").size(), 1u);
  EXPECT_EQ(first->gameObject().name(), "Adcontrol");
}

}  // namespace
