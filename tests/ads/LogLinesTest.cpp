// The exact log lines, and their levels, of SDK start-up and of the level hooks and pacing: a
// change of wording or of level (an error line written as debug) fails here, not only in a reader's
// log filter.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "adclients/TopOnClient.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"
#include "tests/ads/AdsFixture.h"

namespace {

using namespace adstest;
using engine::LogLevel;
using engine::adclients::TopOnClient;
using Kemb::KEMBManager;
using Kemb::KEMBUtil;

// The trailing space belongs to the tag, since take() cuts by this length. Ad manager lines begin
// with "KEMBMSG AdvertManager " instead, so take() leaves them out and the tests look them up
// separately.
constexpr const char* kTag = "KEMBMSG KEMBManager adver ";
constexpr LogLevel D = LogLevel::Info;  // LOG_TYPE_DEBUG lines go out at info level
constexpr LogLevel E = LogLevel::Error;

// Equality covers level and text together, so the right wording at the wrong level still fails a
// comparison.
struct Line {
  LogLevel level;
  std::string text;  // after the tag
  bool operator==(const Line&) const = default;
};

// gtest finds this printer for a failed comparison, so the message shows level and text instead of
// raw bytes. A level that is neither D nor E prints as "other".
std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << (l.level == E ? "error " : l.level == D ? "info " : "other ") << '"' << l.text << '"';
}

// Binary mode keeps line endings as they are on disk, because the SDK's lines are compared with
// this text byte for byte. A file that cannot be opened gives an empty string.
std::string Shipped(const char* name) {
  std::ifstream in(testsupport::SourceAssetsDir() / "StreamingAssets" / name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogLinesTest : public AdsTest {
 protected:
  // The facade's lines since the last call, without the tag.
  std::vector<Line> take() {
    std::vector<Line> out;
    for (const auto& e : platform_.log().startingWith(kTag))
      out.push_back({e.level, e.line.substr(std::string_view(kTag).size())});
    // The whole log is emptied, lines of other tags included, so the next call returns just what
    // was written after this one.
    platform_.log().clear();
    return out;
  }
};

TEST_F(LogLinesTest, StartUpWritesEachLineAtItsLevel) {
  // Read from the real assets rather than copied here, so editing the shipped document does not
  // break the test as long as its channel stays "googleplay", which the cases below spell out.
  const std::string shipped = Shipped("gbcfg.json");
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::vector<Line> lines;
  };
  const std::string other = R"({"channel":"huawei","appname":"L"})";
  const std::string same = R"({"channel":"googleplay","appname":"L"})";
  // The final "read gbcfg" line tells which document won. The stored copy wins only in the case
  // where its channel equals the shipped one; with another channel or none, an error line comes
  // first and the shipped document is read.
  const std::vector<Case> cases = {
      {"first launch",
       std::nullopt,
       {{D, "KEMBManager init"},
        {D, "KEMBManager read localCFG "},
        {D, "KEMBManager read localCFG null use assets " + shipped},
        {D, "read gbcfg " + shipped}}},
      {"stored copy of the same channel",
       same,
       {{D, "KEMBManager init"},
        {D, "KEMBManager read localCFG " + same},
        {D, "KEMBManager read assetsCFG " + shipped},
        {D, "KEMBManager read localChannel googleplay assetsChannel googleplay"},
        {D, "read gbcfg " + same}}},
      {"stored copy of another channel",
       other,
       {{D, "KEMBManager init"},
        {D, "KEMBManager read localCFG " + other},
        {D, "KEMBManager read assetsCFG " + shipped},
        {D, "KEMBManager read localChannel huawei assetsChannel googleplay"},
        {E, "Init with diff channel local huawei assets googleplay"},
        {D, "read gbcfg " + shipped}}},
      {"stored copy without a channel",
       R"({"appname":"L"})",
       {{D, "KEMBManager init"},
        {D, R"(KEMBManager read localCFG {"appname":"L"})"},
        {D, "KEMBManager read assetsCFG " + shipped},
        {E, "KEMBManager stored gbconfig has no channel, use assets"},
        {D, "read gbcfg " + shipped}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own launch: init() answers true once per launch, as the repeated call
    // below shows, so without this the second case would already fail.
    nextLaunch();
    if (c.stored)
      KEMBUtil::setPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG, *c.stored);
    // Drops what the preparation logged, so that the comparison sees the lines of init() alone.
    take();
    ASSERT_TRUE(KEMBManager::init());
    EXPECT_EQ(take(), c.lines);
    // A repeated init() still writes its opening line before it answers false. The exact list of
    // one line proves that no configuration is read a second time.
    EXPECT_FALSE(KEMBManager::init());
    EXPECT_EQ(take(), (std::vector<Line>{{D, "KEMBManager init"}}));
  }
}

TEST_F(LogLinesTest, TheAdManagerStartUpLinesKeepTheirLevels) {
  ASSERT_TRUE(KEMBManager::init());
  // Compares the whole line, not a part of it, and returns the level of the first match. An absent
  // line gives nullopt, which differs from D, so a changed wording fails the same check as a
  // changed level.
  auto levelOf = [&](const std::string& line) -> std::optional<LogLevel> {
    for (const auto& e : platform_.log().entries())
      if (e.line == line)
        return e.level;
    return std::nullopt;
  };
  EXPECT_EQ(levelOf("KEMBMSG AdvertManager getPreferenceString from Resources"), D);
  EXPECT_EQ(levelOf("KEMBMSG AdvertManager Init config by " + Shipped("adcfg.json")), D);
}

TEST_F(LogLinesTest, AStartUpOnTheShippedFilesWritesNoWarningOrError) {
  ASSERT_TRUE(KEMBManager::init());
  // The shorter prefix takes in the facade and the ad manager alike. The failure message is cut to
  // 200 bytes because a line may carry a whole document.
  for (const auto& e : platform_.log().startingWith("KEMBMSG "))
    EXPECT_EQ(e.level, D) << e.line.substr(0, 200);
}

// Uses no fixture, because the folder without the two configuration files has to be handed to the
// platform when it is constructed.
TEST(LogLinesNoConfiguration, MissingDocumentsAreErrorLines) {
  testsupport::TempDir assets;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the platform is built on the folder.
  std::ofstream(assets.path() / "settings.json") << "{}";
  testsupport::TestPlatform platform(engine::SystemLanguage::English, assets.path());
  testsupport::ScopedRecordingHost host;
  // Declared last and therefore destroyed first, while the host, the platform and the folder still
  // exist.
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);
  // Missing documents do not make start-up fail: init() still answers true, and only the log
  // tells.
  ASSERT_TRUE(KEMBManager::init());
  std::vector<Line> facade, manager;
  for (const auto& e : platform.log().startingWith(kTag))
    facade.push_back({e.level, e.line.substr(std::string_view(kTag).size())});
  // 22 is the length of "KEMBMSG AdvertManager " with its trailing space; change both together.
  for (const auto& e : platform.log().startingWith("KEMBMSG AdvertManager "))
    manager.push_back({e.level, e.line.substr(22)});
  // The third line ends after "use assets " because the shipped text is empty, and the error line
  // stands where "read gbcfg" would otherwise be.
  EXPECT_EQ(facade, (std::vector<Line>{{D, "KEMBManager init"},
                                       {D, "KEMBManager read localCFG "},
                                       {D, "KEMBManager read localCFG null use assets "},
                                       {E, "Can not find gbcfg.json"}}));
  EXPECT_EQ(manager, (std::vector<Line>{{D, "getPreferenceString from Resources"},
                                        {E, "Init config can not find config"}}));
}

class PacingLines : public LogLinesTest {
 protected:
  void SetUp() override {
    // The placement must exist before it can be loaded, and its ad is delivered here by hand, so
    // the first due level end in a test finds something to show. The unit name "it" has to match
    // the one passed to deliverLoaded.
    makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it")})}));
    KEMBManager::readGbConfig(std::string(R"({"advertparam_levelend_it_lowerlevel":2,)"
                                          R"("advertparam_levelend_it_levelinterval":3,)"
                                          R"("advertparam_levelend_it_levelcoolingtime":60})"));
    KEMBManager::loadAdvertment("levelend_it", nullptr, nullptr);
    TopOnClient::instance().interstitial().deliverLoaded("it");
    // The set-up's own lines are dropped, so each test's first take() starts with the test's own
    // calls.
    take();
  }
  // Matches the time logged by a show only while the clock has not moved since, so do not put an
  // advanceSeconds between the show and this call.
  std::string now() const { return std::to_string(platform_.clock().nowTicks()); }
};

TEST_F(PacingLines, EachHookWritesExactlyItsLines) {
  const std::string param = "showOrLoadAdvertmentByParam advert param lowerlevel 2 levelinterval 3 level ";
  // Below the lowest level: no countdown, no cooling check.
  KEMBManager::levelStart(nullptr, std::string("1"), 1, std::string("0"));
  // The success below passes no duration, so it is measured from levelStart: 1.5 s is logged as
  // 1500, in milliseconds.
  advanceSeconds(1.5);
  KEMBManager::levelSuccess(nullptr, std::string("1"), 1, std::nullopt, std::string("0"), true);
  // Level 1 is under the lowest level 2, so the lines stop after the parameters and the stored
  // countdown stays absent, which the next step relies on.
  EXPECT_EQ(take(), (std::vector<Line>{{D, "levelstart level 1"},
                                       {D, "isLoadAdvertment placement levelend_it return True"},
                                       {D, "levelsuccess level 1 duration 1500 ifShowAd True"},
                                       {D, param + "1 placement levelend_it"}}));

  // Due (the countdown absent reads -1), first cooling check since launch, shown.
  KEMBManager::levelStart(nullptr, std::string("2"), 2, std::string("0"));
  // A duration passed by the caller is logged as given, 777, instead of a measured one.
  KEMBManager::levelSuccess(nullptr, std::string("2"), 2, std::string("777"), std::string("0"), true);
  // The absent countdown, read as -1, is lowered by one to -2. That is not above zero, so the ad
  // is due; cooling is checked next, then whether an ad is loaded, and the show ends by storing
  // its time. The show also sets the countdown back to the interval, 3.
  EXPECT_EQ(take(), (std::vector<Line>{{D, "levelstart level 2"},
                                       {D, "isLoadAdvertment placement levelend_it return True"},
                                       {D, "levelsuccess level 2 duration 777 ifShowAd True"},
                                       {D, param + "2 placement levelend_it"},
                                       {D, "showOrLoadAdvertmentByParam interval is -2"},
                                       {D, "ifAdvertShowCooled first check return true levelend_it"},
                                       {D, "isLoadAdvertment placement levelend_it return True"},
                                       {D, "setAdvertShowCoolingTime " + now() + " placement levelend_it"}}));

  // Counting down; a failure without an ad; a success without a level uses the latest level.
  KEMBManager::levelSuccess(nullptr, std::string("3"), 3, std::string("5"), std::string("0"), true);
  KEMBManager::levelFailure(nullptr, std::string("4"), 4, std::nullopt, std::string("0"), false);
  // The 9 does not reach the log. The line names level 2, from the last levelStart, and not the 3
  // or 4 passed to the calls after it.
  KEMBManager::levelSuccess(nullptr, std::nullopt, 9, std::nullopt, std::string("0"), false);
  // The show left the countdown at 3, so level 3 lowers it to 2 and stops there, with no cooling
  // check. With ifShowAd False the last two calls write no pacing lines at all and leave the
  // countdown alone.
  EXPECT_EQ(take(), (std::vector<Line>{{D, "levelsuccess level 3 duration 5 ifShowAd True"},
                                       {D, param + "3 placement levelend_it"},
                                       {D, "showOrLoadAdvertmentByParam interval is 2"},
                                       {D, "levelfailure level 4 duration 0 ifShowAd False"},
                                       {D, "levelsuccess level 2 duration 0 ifShowAd False"}}));
}

TEST_F(PacingLines, CoolingAndPlacementLookUpLines) {
  // Shows the loaded ad, which starts the 60 s of cooling that the rest of the test measures
  // against.
  KEMBManager::levelSuccess(nullptr, std::string("2"), 2, std::string("0"), std::string("0"), true);
  take();
  // Due again at once (interval 3 counts 2, 1, then due), but still cooling 30 s after the show.
  KEMBUtil::setPreferenceInt("advertparam_levelend_it_levelinterval", 1);
  advanceSeconds(30);
  KEMBManager::showOrLoadAdvertmentByParam("levelend_it", nullptr, 5);
  KEMBManager::isLoadAdvertment("nowhere");
  KEMBManager::closeAdvertment("nowhere");
  // The cooling line is the last one of the paced show: 30 of 60 seconds have passed, so it never
  // asks whether an ad is loaded. The two equal lines at the end come from the two calls with an
  // unknown name, one each.
  EXPECT_EQ(take(), (std::vector<Line>{
                        {D,
                         "showOrLoadAdvertmentByParam advert param lowerlevel 2 levelinterval 3 level 5 "
                         "placement levelend_it"},
                        {D, "showOrLoadAdvertmentByParam interval is 0"},
                        {D, "ifAdvertShowCooled elapse 30 seconds coolingtime 60"},
                        {D, "can not find placement name nowhere"},
                        {D, "can not find placement name nowhere"}}));
  KEMBManager::readGbConfig(std::string("{}"));
  freshSdk();
  makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it")})}));
  take();
  // With no cooling time configured the check answers true and says "not set". A configured one
  // without an earlier show says "first check" instead, as in the test above.
  EXPECT_TRUE(KEMBManager::ifAdvertShowCooled("levelend_it"));
  EXPECT_EQ(take(), (std::vector<Line>{{D, "ifAdvertShowCooled not set return true levelend_it"}}));
}

// The lines that carry a configuration document are the document: a 5.5 KB ad document (about 18
// placements) is in its "Init config by" line whole; the other lines keep their cut.
class DocumentLines : public AdsTest {};

TEST_F(DocumentLines, TheWholeAdDocumentIsInItsLineOtherLinesKeepTheirCut) {
  std::vector<nlohmann::json> places;
  for (int i = 0; i < 19; ++i)
    places.push_back(Place("placement_number_" + std::to_string(i), "Interstitial",
                           {Ad("Admob", "ca-app-pub-3940256099942544/10331737" + std::to_string(i), 3600, 1),
                            Ad("Unity", "video" + std::to_string(i), 3600, 1)}));
  const std::string text = Doc(places).dump();
  // Keeps the test meaningful: a document that shrank below this size would no longer show that
  // long ones are logged whole.
  ASSERT_GT(text.size(), 5400u);
  // The JSON library keeps object keys sorted, so parsing the text and dumping it again gives the
  // same bytes, and the logged document can be compared with the text exactly.
  makeManager(nlohmann::json::parse(text));
  size_t found = 0;
  for (const auto& line : platform_.log().lines())
    if (line.find("Init config by ") != std::string::npos) {
      ++found;
      // 15 is the length of "Init config by " with its trailing space; everything after it must be
      // the document, with nothing cut or added.
      EXPECT_EQ(line.substr(line.find("Init config by ") + 15), text);
    }
  // Without this count a missing line would pass unnoticed, as the loop would then compare
  // nothing.
  EXPECT_EQ(found, 1u);

  // No placement has this name, so the look-up fails and the line echoes all the caller's text,
  // which is what the cut has to limit.
  const std::string longName(20000, 'n');
  KEMBManager::isLoadAdvertment(longName);
  for (const auto& line : platform_.log().lines()) {
    if (line.find("can not find placement name") != std::string::npos) {
      EXPECT_LE(line.size(), KEMBUtil::kMaxLogLineBytes + 64) << "an echoed name keeps the usual cut";
    }
  }
}

}  // namespace
