// The configuration rules kept once in the SDK: the check reports no error exactly when applying
// the document succeeds completely; every unknown key is warned with the nearest known key; the
// shipped documents are clean.
#include <gtest/gtest.h>

#include "engine/TextFile.h"
#include "sdk/KEMBConfigSchema.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/SdkPrinters.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace adstest;
using Kemb::AdvertManager;
using Kemb::KEMBConfigFinding;
using Kemb::KEMBConfigKind;
using Kemb::KEMBConfigSchema;
using Kemb::KEMBManager;

// Holds bare pointers, so the text has to outlive the tests. String literals and the constants at
// namespace scope below do.
struct ApplyCase {
  const char* name;
  KEMBConfigKind kind;
  const char* text;
};

void PrintTo(const ApplyCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckMatchesApply : public AdsTest, public ::testing::WithParamInterface<ApplyCase> {
 protected:
  // Applies the document the way the SDK does and says whether that went through completely: an
  // ad document without a refusal or a fault, a game-box document (with its pacing keys read)
  // without an error line.
  bool applies(const ApplyCase& c) {
    // Starts from an empty table, so that the document under test is the first with placements and
    // cannot be turned away because a backup is already held.
    if (c.kind == KEMBConfigKind::Advert) {
      makeManager(
          nlohmann::json{{"vendorList", nlohmann::json::array()}, {"placeList", nlohmann::json::array()}});
      try {
        // false stands for a refusal, such as a missing list, and an exception for a fault in the
        // content. Either means that the document did not go through completely.
        return manager()->libInitByJConfigText(c.text);
      } catch (const std::exception&) {
        return false;
      }
    }
    // The verdict for this kind rests on the log, so lines from before the read have to go.
    platform_.log().clear();
    KEMBManager::readGbConfig(std::string(c.text));
    // Pacing values are converted only when asked for, so each one is read here; otherwise a text
    // such as "two" would go unnoticed. rfind() with position 0 can match only at the start and so
    // serves as a prefix test.
    if (KEMBManager::state().m_gbcfgJson)
      for (const auto& [key, value] : KEMBManager::state().m_gbcfgJson->items())
        if (key.rfind(KEMBManager::ADVERTPARAM_PREFIX, 0) == 0)
          KEMBManager::getAdvertIntParam(key);
    for (const auto& e : platform_.log().entries())
      if (e.level == engine::LogLevel::Error)
        return false;
    return true;
  }
  AdvertManager* manager() { return AdvertManager::Instance(); }
};

// Compares two verdicts on the same text, the schema's and the SDK's own. It fails both when the
// check reports an error on a document that applies and when it misses one that does not; the
// findings are printed to tell which.
TEST_P(CheckMatchesApply, NoErrorsExactlyWhenTheDocumentAppliesCompletely) {
  const ApplyCase c = GetParam();
  const auto findings = KEMBConfigSchema::checkText(c.kind, c.text);
  std::string listed;
  for (const auto& f : findings)
    listed += f.path + ": " + f.message + "\n";
  EXPECT_EQ(KEMBConfigSchema::appliesCompletely(findings), applies(c)) << listed;
}

// A fragment with key and array but without the outer braces, which AD_DOC adds. It lists the
// three networks that the placements below use, so their entries are not turned away for lack of a
// vendor.
constexpr const char* kVendors =
    R"("vendorList":[{"name":"Admob","appid":"ca-app-pub-1~2"},{"name":"TopOn","appid":"i|k"},
                                   {"name":"Unity","appid":"1"}])";
// The leading std::string makes the whole chain a string concatenation; two literals or character
// pointers cannot be joined with +. places is the inside of the placeList array: one or more
// objects separated by commas.
#define AD_DOC(places) (std::string("{") + kVendors + ",\"placeList\":[" + places + "]}")

// Mixes both spellings of a number on purpose: loadSecond is 60 in one entry and the text "0" in
// the other.
const std::string kGoodPlace =
    R"({"name":"p","type":"Interstitial","launchTime":0,"show":true,"adList":[
        {"source":"Admob","adid":"ca-app-pub-1/3","loadSecond":60,"showTimes":1},{"source":"TopOn","adid":"t","loadSecond":"0","showTimes":0}]})";
// The keys playModle and bannerPositon are misspelt on purpose. Keep them so: the Typos cases
// below look for their exact paths.
const std::string kTypos =
    AD_DOC(R"({"name":"p","type":"Banner","launchTime":0,"show":true,"playModle":"Rotate","adList":[
        {"source":"TopOn","adid":"t","loadSecond":0,"showTimes":0,"bannerPositon":"TopCenter"}]})");
const std::string kGood = AD_DOC(kGoodPlace);
const std::string kNoLaunch = AD_DOC(R"({"name":"p","type":"Banner","show":true,"adList":[]})");
// A number written as text is accepted, so the value here has to be a word that cannot be read as
// one.
const std::string kBadShowTimes =
    AD_DOC(R"({"name":"p","type":"Interstitial","launchTime":0,"show":true,"adList":[
        {"source":"Unity","adid":"video","loadSecond":60,"showTimes":"often"}]})");
// Unity is given a splash entry that also lacks showTimes. This tests whether the check follows
// the SDK in what it still reads of an entry that gets no controller.
const std::string kRefusedEntry = AD_DOC(R"({"name":"p","type":"Splash","launchTime":0,"show":true,"adList":[
        {"source":"Unity","adid":"video","loadSecond":60}]})");
const std::string kAdListNotArray =
    AD_DOC(R"({"name":"p","type":"Banner","launchTime":0,"show":true,"adList":{}})");

// The cases carry no expected verdict, since the two sides are compared with each other. When the
// SDK gains a rule, add a document that breaks it here, so that the schema has to follow. The
// names become test names and may therefore hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Documents, CheckMatchesApply,
    ::testing::Values(
        ApplyCase{"Good", KEMBConfigKind::Advert, kGood.c_str()},
        ApplyCase{"TyposOnlyWarn", KEMBConfigKind::Advert, kTypos.c_str()},
        ApplyCase{"RefusedEntryWithoutShowTimes", KEMBConfigKind::Advert, kRefusedEntry.c_str()},
        ApplyCase{"NoLaunchTime", KEMBConfigKind::Advert, kNoLaunch.c_str()},
        ApplyCase{"ShowTimesNotANumber", KEMBConfigKind::Advert, kBadShowTimes.c_str()},
        ApplyCase{"AdListNotAnArray", KEMBConfigKind::Advert, kAdListNotArray.c_str()},
        ApplyCase{"NoPlaceList", KEMBConfigKind::Advert, R"({"vendorList":[]})"},
        ApplyCase{"TopOnWithoutKey", KEMBConfigKind::Advert,
                  R"({"vendorList":[{"name":"TopOn","appid":"nokey"}],"placeList":[]})"},
        ApplyCase{"NotInitNotABoolean", KEMBConfigKind::Advert,
                  R"({"vendorList":[{"name":"Unity","appid":"1","notinit":"no"}],"placeList":[]})"},
        ApplyCase{"NotJson", KEMBConfigKind::Advert, R"({"vendorList":)"},
        ApplyCase{
            "GameBoxGood", KEMBConfigKind::GameBox,
            R"({"channel":"c","debug":true,"uselocal":false,"advertparam_levelend_it_lowerlevel":"2"})"},
        ApplyCase{"GameBoxTypos", KEMBConfigKind::GameBox, R"({"channel":"c","debg":true,"use_local":true})"},
        ApplyCase{"GameBoxDebugNotABoolean", KEMBConfigKind::GameBox, R"({"channel":"c","debug":"yes"})"},
        ApplyCase{"GameBoxPacingNotANumber", KEMBConfigKind::GameBox,
                  R"({"channel":"c","advertparam_levelend_it_levelinterval":"two"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// path is the full path of the misspelt key, with the leading "$.", and suggestion the known key
// that the message has to offer.
struct TypoCase {
  KEMBConfigKind kind;
  std::string text;
  const char* path;
  const char* suggestion;
};

void PrintTo(const TypoCase& c, std::ostream* os) {
  *os << c.path << " suggests " << c.suggestion;
}

class Typos : public ::testing::TestWithParam<TypoCase> {};

// Other findings of the same document are passed over: {"chanel":"c"} may also be reported for
// what it lacks, and that does not matter here.
TEST_P(Typos, EachUnknownKeyIsWarnedWithTheNearestKnownKey) {
  const TypoCase c = GetParam();
  const auto findings = KEMBConfigSchema::checkText(c.kind, c.text);
  const std::string expected = std::string("did you mean \"") + c.suggestion + "\"?";
  // Without this flag the test would pass when the key was not reported at all, since the loop
  // would then check nothing.
  bool found = false;
  for (const auto& f : findings)
    if (f.path == c.path) {
      found = true;
      EXPECT_EQ(f.severity, KEMBConfigFinding::Severity::Warning);
      EXPECT_NE(f.message.find(expected), std::string::npos) << f.message;
    }
  EXPECT_TRUE(found) << c.path;
}

// The misspellings are close to a known key: an added underscore in use_local, a letter left out
// in debg and chanel, and two letters swapped in nmae. They sit at the top level, in a vendor, in
// a placement and in an ad entry, so the check has to go down into the arrays.
INSTANTIATE_TEST_SUITE_P(
    Keys, Typos,
    ::testing::Values(
        TypoCase{KEMBConfigKind::GameBox, R"({"channel":"c","use_local":true})", "$.use_local", "uselocal"},
        TypoCase{KEMBConfigKind::GameBox, R"({"channel":"c","debg":true})", "$.debg", "debug"},
        TypoCase{KEMBConfigKind::GameBox, R"({"chanel":"c"})", "$.chanel", "channel"},
        TypoCase{KEMBConfigKind::Advert, kTypos, "$.placeList[0].adList[0].bannerPositon", "bannerPosition"},
        TypoCase{KEMBConfigKind::Advert, kTypos, "$.placeList[0].playModle", "playModel"},
        TypoCase{KEMBConfigKind::Advert, R"({"vendorList":[{"nmae":"Admob"}],"placeList":[]})",
                 "$.vendorList[0].nmae", "name"}),
    testsupport::PrintedName());

// Past a certain distance the wording changes from a question to a plain statement of the nearest
// key, so that an unrelated key is not presented as a slip of the pen. The single finding also
// shows that a document with only a channel is otherwise complete.
TEST(ConfigSchema, AKeyFarFromEveryKnownOneStillNamesTheNearest) {
  const auto findings = KEMBConfigSchema::checkText(KEMBConfigKind::GameBox, R"({"channel":"c","volume":3})");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].path, "$.volume");
  EXPECT_EQ(findings[0].message.find("did you mean"), std::string::npos) << findings[0].message;
  EXPECT_NE(findings[0].message.find("nearest known key is"), std::string::npos) << findings[0].message;
}

// An unknown type, play model or banner position does not stop the document, so the warning is the
// only sign that the SDK uses something else. Full messages are compared, in document order; the
// list also shows that nothing else is reported, neither for the vendors nor for the empty adList.
TEST(ConfigSchema, ValuesFallingBackToADefaultAreWarned) {
  const auto findings = KEMBConfigSchema::checkText(
      KEMBConfigKind::Advert,
      AD_DOC(R"({"name":"p","type":"Bannr","playModel":"Shuffle","launchTime":0,"show":true,"adList":[]},
               {"name":"b","type":"Banner","launchTime":0,"show":true,"adList":[
                 {"source":"TopOn","adid":"t","loadSecond":0,"showTimes":0,"bannerPosition":"Top"}]})"));
  std::vector<std::string> paths;
  for (const auto& f : findings)
    paths.push_back(f.path + ": " + f.message);
  EXPECT_EQ(
      paths,
      (std::vector<std::string>{
          "$.placeList[0].type: unknown type \"Bannr\" reads as Splash (Banner, Interstitial, RewardVideo, "
          "FullVideo, Splash)",
          "$.placeList[0].playModel: unknown play model \"Shuffle\" reads as Priority (Priority, Rotate, "
          "Random)",
          "$.placeList[1].adList[0].bannerPosition: unknown position \"Top\" reads as BottomCenter "
          "(BottomCenter, TopCenter)"}));
}

// Values that apply, but that the SDK reads otherwise than they are written: a warning on the key
// naming the value and what the SDK uses instead, and no error.
struct FallbackCase {
  const char* name;
  KEMBConfigKind kind;
  // An owned string, unlike the pointer in ApplyCase, because OneEntry() returns a temporary that
  // would be gone before the test runs.
  std::string text;
  const char* path;
  const char* message;  // part of the warning
};

void PrintTo(const FallbackCase& c, std::ostream* os) {
  *os << c.name;
}

class Fallbacks : public ::testing::TestWithParam<FallbackCase> {};

// Asks for two things together: no error in the whole document, and a warning on this key with
// this wording. Path and message have to match in the same finding, as a key may have more than
// one.
TEST_P(Fallbacks, AreWarnedWithWhatTheSdkUses) {
  const FallbackCase& c = GetParam();
  const auto findings = KEMBConfigSchema::checkText(c.kind, c.text);
  std::string listed;
  for (const auto& f : findings)
    listed += f.path + ": " + f.message + "\n";
  EXPECT_TRUE(KEMBConfigSchema::appliesCompletely(findings)) << listed;
  bool found = false;
  for (const auto& f : findings)
    if (f.path == c.path && f.message.find(c.message) != std::string::npos) {
      found = true;
      EXPECT_EQ(f.severity, KEMBConfigFinding::Severity::Warning) << f.message;
    }
  EXPECT_TRUE(found) << "no warning on " << c.path << " with \"" << c.message << "\" in\n" << listed;
}

// numbers is spliced in as raw JSON right after the comma that follows adid, so it has to be a
// list of members without a comma at either end, such as "loadSecond":60,"showTimes":1.
std::string OneEntry(const char* numbers) {
  return AD_DOC(std::string(R"({"name":"gethint_rv","type":"RewardVideo","launchTime":0,"show":true,"adList":[
        {"source":"Unity","adid":"rewardedVideo",)") +
                numbers + "}]}");
}

// Negative numbers are used as 0, which switches the rule off instead of making it stricter: a
// loadSecond of -5 means that a loaded ad does not expire, and a showTimes of -2 means no show
// limit. The key ending in _coolingtime has the pacing prefix, but the rule reads
// _levelcoolingtime, so its value has no effect.
INSTANTIATE_TEST_SUITE_P(
    Values, Fallbacks,
    ::testing::Values(
        FallbackCase{"NegativeLevelInterval", KEMBConfigKind::GameBox,
                     R"({"channel":"c","advertparam_levelend_it_levelinterval":-3})",
                     "$.advertparam_levelend_it_levelinterval",
                     "-3 is below 0: the SDK uses it as 0, no level interval"},
        FallbackCase{"NegativeLevelIntervalAsText", KEMBConfigKind::GameBox,
                     R"({"channel":"c","advertparam_levelend_it_levelinterval":"-3"})",
                     "$.advertparam_levelend_it_levelinterval", "is below 0: the SDK uses it as 0"},
        FallbackCase{"NegativeCoolingTime", KEMBConfigKind::GameBox,
                     R"({"channel":"c","advertparam_levelend_it_levelcoolingtime":-90})",
                     "$.advertparam_levelend_it_levelcoolingtime",
                     "-90 is below 0: the SDK uses it as 0, no cooling time"},
        FallbackCase{"NegativeLowestLevel", KEMBConfigKind::GameBox,
                     R"({"channel":"c","advertparam_levelend_it_lowerlevel":-1})",
                     "$.advertparam_levelend_it_lowerlevel", "no lowest level"},
        FallbackCase{"CoolingTimeUnderAKeyNoRuleReads", KEMBConfigKind::GameBox,
                     R"({"channel":"c","advertparam_levelend_it_coolingtime":-90})",
                     "$.advertparam_levelend_it_coolingtime", "no pacing rule reads this key"},
        FallbackCase{"ShowTimesAsText", KEMBConfigKind::Advert,
                     OneEntry(R"("loadSecond":60,"showTimes":"1")"), "$.placeList[0].adList[0].showTimes",
                     "expected a number, found the text \"1\": the SDK reads it as 1"},
        FallbackCase{"NegativeLoadSecond", KEMBConfigKind::Advert,
                     OneEntry(R"("loadSecond":-5,"showTimes":1)"), "$.placeList[0].adList[0].loadSecond",
                     "-5 is below 0: the SDK uses it as 0, no lifetime (a loaded ad never expires)"},
        FallbackCase{"NegativeShowTimes", KEMBConfigKind::Advert,
                     OneEntry(R"("loadSecond":60,"showTimes":-2)"), "$.placeList[0].adList[0].showTimes",
                     "-2 is below 0: the SDK uses it as 0, no show limit"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stricter than appliesCompletely(): a mere warning fails the test too, so a misspelt key or a
// value that falls back to a default cannot stay in the shipped documents.
TEST(ConfigSchema, ShippedDocumentsHaveNoFindings) {
  for (const auto& [file, kind] :
       {std::pair{"gbcfg.json", KEMBConfigKind::GameBox}, {"adcfg.json", KEMBConfigKind::Advert}}) {
    const auto path = testsupport::SourceAssetsDir() / "StreamingAssets" / file;
    std::string why;
    const auto text = engine::TextFile::Read(path.string(), 1 << 20, &why);
    // ASSERT leaves the whole test and not just this turn of the loop, so if the first document
    // cannot be read, the second is not checked.
    ASSERT_TRUE(text) << path << ": " << why;
    const auto findings = KEMBConfigSchema::checkText(kind, *text);
    // ADD_FAILURE does not stop the test, so one run lists all findings of both documents.
    for (const auto& f : findings)
      ADD_FAILURE() << file << " " << f.path << ": " << f.message;
  }
}

// The app id needs at least two parts: "id|key|extra" gives id and key and drops the rest, while
// "nokey" and a missing value give nothing. Names are matched with their case, so "banner" is
// unknown and falls back to 1, Splash, and a missing play model gives 0, Priority.
TEST(ConfigSchema, TopOnKeyRuleAndNames) {
  auto parts = KEMBConfigSchema::splitTopOnAppId(std::string("id|key|extra"));
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->appId, "id");
  EXPECT_EQ(parts->appKey, "key");
  EXPECT_FALSE(KEMBConfigSchema::splitTopOnAppId(std::string("nokey")));
  EXPECT_FALSE(KEMBConfigSchema::splitTopOnAppId(std::nullopt));
  EXPECT_EQ(KEMBConfigSchema::placementType(std::string("FullVideo")), 6);
  EXPECT_EQ(KEMBConfigSchema::placementType(std::string("banner")), 1);
  EXPECT_EQ(KEMBConfigSchema::playModel(std::string("Random")), 2);
  EXPECT_EQ(KEMBConfigSchema::playModel(std::nullopt), 0);
}

}  // namespace
