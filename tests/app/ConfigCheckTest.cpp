// The configuration checker: every fault of a document with its JSON path, errors only where the
// SDK would refuse or stop, and the exit code of `mirrorshot config check`.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/ConfigCommand.h"
#include "tests/app/AppPrinters.h"
#include "tests/support/TestPlatform.h"

using app::ConfigFault;
using app::ConfigKind;

namespace {

// Faults as "E $.path" / "W $.path", in document order (the document's own rules: the game's
// placements are held against the shipped document in ConfigFindingsTest).
std::vector<std::string> Faults(ConfigKind kind, const std::string& text) {
  std::vector<std::string> out;
  // The message is dropped, so the cases below pin severity and path but leave the wording free to
  // change.
  for (const auto& f : app::CheckConfigDocument(kind, text, false))
    out.push_back(std::string(f.severity == ConfigFault::Severity::Error ? "E " : "W ") + f.path);
  return out;
}

// The expected list is in the order the checker reports, which is not always the order in the
// text: nlohmann::json keeps the keys of an object sorted by name.
struct CheckCase {
  const char* name;
  ConfigKind kind;
  const char* text;
  std::vector<std::string> expected;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name << " (" << ::testing::PrintToString(c.kind) << ")";
}

class ConfigCheck : public ::testing::TestWithParam<CheckCase> {};

// Whole vectors are compared, so a missing fault, an additional one or a changed order fails the
// case.
TEST_P(ConfigCheck, ReportsExactlyTheFaultsOfTheDocument) {
  const CheckCase& c = GetParam();
  EXPECT_EQ(Faults(c.kind, c.text), c.expected) << c.text;
}

// An ad document without faults. It is used twice, as the "Complete" case of the Advert suite and
// as the good file of the command test, which also demands the game's own placements; taking
// levelend_it out would therefore break the second use. It also shows forms that must be accepted:
// "show" as the string "true", and a TopOn appid made of two parts joined by a bar.
constexpr const char* kGoodAds = R"({
  "vendorList": [
    {"name": "Admob", "appid": "ca-app-pub-1~2"},
    {"name": "TopOn", "appid": "a5f|k9"},
    {"name": "Unity", "appid": "3456", "notinit": false}
  ],
  "placeList": [
    {"name": "levelend_it", "type": "Interstitial", "playModel": "Rotate", "launchTime": 2, "show": true,
     "adList": [{"source": "Admob", "adid": "ca-app-pub-1/1", "loadSecond": 3600, "showTimes": 1},
                {"source": "TopOn", "adid": "b2", "loadSecond": 1800, "showTimes": 0}]},
    {"name": "banner_position", "type": "Banner", "launchTime": 0, "show": "true",
     "adList": [{"source": "TopOn", "adid": "b1", "loadSecond": 0, "showTimes": 0, "bannerPosition": "TopCenter"}]},
    {"name": "gethint_rv", "type": "RewardVideo", "launchTime": 0, "show": true,
     "adList": [{"source": "Unity", "adid": "rewardedVideo", "loadSecond": 0, "showTimes": 0}]}
  ]
})";

// Text that cannot be used as an object gives a single error at the root "$". Numbers may be
// written as strings, so "3" passes, while "two" and 1.5 are errors and "-5" is a number but gets
// a warning. In "AdvertParameters" levelcoolingtime stands last in the text and first in the
// expected list, because the keys are sorted. In "ChannelMissingOrMiscased" the warning for
// "Channel" is about the key found, and the one for "channel" about the key that is absent, which
// comes after the keys present.
INSTANTIATE_TEST_SUITE_P(
    GameBox, ConfigCheck,
    ::testing::Values(
        CheckCase{"Complete",
                  ConfigKind::GameBox,
                  R"({"appname":"Mirrorshot","appdesc":"d","channel":"google","debug":false,"uselocal":true,
                      "base_application_id":"com.x","advertparam_levelend_it_lowerlevel":2,
                      "advertparam_levelend_it_levelinterval":"3","advertparam_levelend_it_levelcoolingtime":30})",
                  {}},
        CheckCase{"Empty", ConfigKind::GameBox, "  \n", {"E $"}},
        CheckCase{"NotJson", ConfigKind::GameBox, R"({"channel": "a",)", {"E $"}},
        CheckCase{"NotAnObject", ConfigKind::GameBox, R"(["channel"])", {"E $"}},
        CheckCase{"FlagsThatAreNotBooleans",
                  ConfigKind::GameBox,
                  R"({"channel":"a","debug":"yes","uselocal":1})",
                  {"E $.debug", "E $.uselocal"}},
        CheckCase{
            "AdvertParameters",
            ConfigKind::GameBox,
            R"({"channel":"a","advertparam_levelend_it_levelinterval":"two",
                      "advertparam_levelend_it_lowerlevel":1.5,"advertparam_x":1,
                      "advertparam_levelend_it_levelcoolingtime":"-5"})",
            {"W $.advertparam_levelend_it_levelcoolingtime", "E $.advertparam_levelend_it_levelinterval",
             "E $.advertparam_levelend_it_lowerlevel", "W $.advertparam_x"}},
        CheckCase{"ChannelMissingOrMiscased",
                  ConfigKind::GameBox,
                  R"({"Channel":"a","appname":["x"]})",
                  {"W $.Channel", "W $.appname", "W $.channel"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same gap can be an error or a warning, depending on what surrounds it. A missing showTimes
// is an error in an entry with a known source and an adid, but a warning in an entry that is
// refused anyway. A missing appid is an error for a TopOn vendor and a warning for Admob. A
// miscased "vendorlist" gives two faults, a warning for the unknown key and an error for the
// absent list. Of two placements both named "a b", the second gets one warning on the entry as a
// whole.
INSTANTIATE_TEST_SUITE_P(
    Advert, ConfigCheck,
    ::testing::Values(
        CheckCase{"Complete", ConfigKind::Advert, kGoodAds, {}},
        CheckCase{"ListsMissing",
                  ConfigKind::Advert,
                  R"({"vendorlist":[]})",
                  {"W $.vendorlist", "E $.vendorList", "E $.placeList"}},
        CheckCase{"ListsOfTheWrongType",
                  ConfigKind::Advert,
                  R"({"vendorList":{},"placeList":"x"})",
                  {"E $.vendorList", "E $.placeList"}},
        // One document with a fault in every level: all of them are reported, not just the first.
        CheckCase{"EveryFaultIsReported",
                  ConfigKind::Advert,
                  R"({"vendorList":["Admob", {"name":"TopOn","appid":"no-key"}, {"name":"Admob","appid":"a",
                      "notinit":"maybe"}, {"name":"TopOn"}],
                      "placeList":[{"name":"levelend_it","type":"Interstitial","launchTime":"soon",
                        "adList":[{"source":"Admob","adid":"u","loadSecond":3600}, 5]},
                        {"name":"gethint_rv","type":"RewardVideo","launchTime":0,"show":true,"adList":{}}, 7]})",
                  {"E $.vendorList[0]", "E $.vendorList[1].appid", "E $.vendorList[2].notinit",
                   "E $.vendorList[2].appid", "E $.vendorList[3].appid", "E $.placeList[0].launchTime",
                   "E $.placeList[0].show", "E $.placeList[0].adList[0].showTimes",
                   "E $.placeList[0].adList[0].adid", "E $.placeList[0].adList[1]", "E $.placeList[1].adList",
                   "E $.placeList[2]"}},
        // Entries the SDK refuses (and skips reading) are warnings; their missing numbers too.
        CheckCase{
            "RefusedEntriesAreWarnings",
            ConfigKind::Advert,
            R"({"vendorList":[{"name":"Admob"},{"name":"vivo","appid":"v"},{"appid":"z"}],
                      "placeList":[{"name":"p","type":"Interstitial","launchTime":0,"show":true,"adList":[
                        {"adid":"x"}, {"source":"Admob","loadSecond":1,"showTimes":1},
                        {"source":"Unity","loadSecond":1,"showTimes":1}, {"source":"vivo"}]},
                       {"name":"s","type":"Video","playModel":"Sequential","launchTime":0,"show":false,"adList":[
                        {"source":"vivo","loadSecond":1,"showTimes":1}]}]})",
            {"W $.vendorList[0].appid", "W $.vendorList[1].name", "W $.vendorList[2].name",
             "W $.placeList[0].adList[0].source", "W $.placeList[0].adList[0].loadSecond",
             "W $.placeList[0].adList[0].showTimes", "W $.placeList[0].adList[1].source",
             "W $.placeList[0].adList[2].source", "W $.placeList[0].adList[3].source",
             "W $.placeList[0].adList[3].loadSecond", "W $.placeList[0].adList[3].showTimes",
             "W $.placeList[1].type", "W $.placeList[1].playModel", "W $.placeList[1].adList[0].source"}},
        // A placement without a name is skipped, but its numbers are read first.
        CheckCase{"UnnamedPlacementStillNeedsItsGate",
                  ConfigKind::Advert,
                  R"({"vendorList":[],"placeList":[{"name":"","show":true},{"name":"a b","launchTime":1,
                      "show":true},{"name":"a b","type":"Banner","launchTime":1,"show":true,"adList":[]}]})",
                  {"E $.placeList[0].launchTime", "W $.placeList[0].name", "W $.placeList[1].adList",
                   "W $.placeList[2]"}},
        // A TopOn vendor that is not started needs no app key; an odd key name gets a quoted path.
        CheckCase{"NotStartedTopOnAndQuotedPaths",
                  ConfigKind::Advert,
                  R"({"vendorList":[{"name":"TopOn","appid":"a","notinit":true}],"placeList":[
                      {"name":"b","type":"Banner","launchTime":1,"show":true,"adList":[
                        {"source":"TopOn","adid":"x","loadSecond":1,"showTimes":1,"Bannerposition":"TopCenter"}]}]})",
                  {"W $.placeList[0].adList[0].Bannerposition"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A key with a space cannot follow a dot in a path, so it is written in brackets and quotes.
TEST(ConfigCheckPaths, KeysThatAreNotIdentifiersAreQuoted) {
  auto faults = app::CheckConfigDocument(ConfigKind::GameBox, R"({"channel":"a","advertparam x":"q"})");
  // The count is asserted first because the next line indexes into the list. Unlike Faults, this
  // call leaves the third argument at its default.
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].path, "$[\"advertparam x\"]");
}

// GoogleTest builds a new fixture for each test, so the files and the output of one test are not
// seen by another.
class ConfigCheckCommand : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is handed to the checker.
  std::string write(const std::string& name, const std::string& text) {
    auto p = dir.path() / name;
    std::ofstream(p) << text;
    return p.string();
  }
  testsupport::TempDir dir;
  // Output piles up here over several runs in one test; a second run needs its own stream or a
  // reset.
  std::ostringstream out;
};

TEST_F(ConfigCheckCommand, GoodDocumentsExitZeroAndAnyErrorExitsOne) {
  auto gb = write("gbcfg.json", R"({"channel":"google"})");
  auto ad = write("adcfg.json", kGoodAds);
  // Both kinds of document go through one call, and the exit code covers the two together.
  EXPECT_EQ(app::RunConfigCheck({gb, ad}, out), 0);
  EXPECT_NE(out.str().find("gbcfg.json: game-box configuration"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("adcfg.json: 0 errors, 0 warnings: applies"), std::string::npos) << out.str();

  // The name gives no hint of the kind, so the placeList inside must mark it as an ad document.
  // The entry lacks launchTime, and its show is the number 1, not a boolean.
  auto bad = write("remote-ads.json", R"({"vendorList":[],"placeList":[{"name":"p","show":1}]})");
  std::ostringstream out2;
  // The good file beside the bad one does not bring the exit code back to 0.
  EXPECT_EQ(app::RunConfigCheck({gb, bad}, out2), 1);
  EXPECT_NE(out2.str().find("remote-ads.json: ad configuration"), std::string::npos) << out2.str();
  EXPECT_NE(out2.str().find("error   $.placeList[0].launchTime"), std::string::npos) << out2.str();
  EXPECT_NE(out2.str().find("error   $.placeList[0].show"), std::string::npos) << out2.str();
  // This error is about the list and not an entry in it: the document has a placement, but not one
  // the game shows.
  EXPECT_NE(out2.str().find("error   $.placeList: no placement \"levelend_it\""), std::string::npos)
      << out2.str();
  // The totals include faults not looked for one by one above, so a change to the rules for
  // placements can change these numbers.
  EXPECT_NE(out2.str().find("5 errors, 1 warning: would not apply completely"), std::string::npos)
      << out2.str();
}

TEST_F(ConfigCheckCommand, WarningsAloneStillExitZero) {
  auto gb = write("gbcfg.json", R"({"appname":"x"})");
  // The absent channel is a warning, and the exit code counts errors only.
  EXPECT_EQ(app::RunConfigCheck({gb}, out), 0);
  EXPECT_NE(out.str().find("warning $.channel"), std::string::npos) << out.str();
}

TEST_F(ConfigCheckCommand, AMissingFileExitsWithTwoLikeEveryMissingFile) {
  auto gb = write("gbcfg.json", R"({"channel":"c","appname":"x"})");
  // The readable file comes first, so this also shows that its result does not hide the failure to
  // read the second.
  EXPECT_EQ(app::RunConfigCheck({gb, (dir.path() / "nope.json").string()}, out), 2);
  EXPECT_NE(out.str().find("cannot read"), std::string::npos);
}

TEST_F(ConfigCheckCommand, StandardInputAndJsonOutput) {
  std::istringstream in(R"({"vendorList":[],"placeList":[{"name":"p","type":"Bogus"}]})");
  auto gb = write("gbcfg.json", R"({"appname":"x"})");
  // "-" takes the document from the stream passed last, and true asks for JSON. The three inputs
  // have different outcomes: errors, warnings only, and unreadable. The result is 2, so a file
  // that cannot be read outranks the 1 that the errors in the first document would give.
  EXPECT_EQ(app::RunConfigCheck({"-", gb, (dir.path() / "nope.json").string()}, out, true, in), 2);
  auto report = nlohmann::json::parse(out.str());  // one JSON object, nothing else
  // The unreadable file has its own element too, and the elements keep the order of the arguments,
  // which the indexes below rely on.
  ASSERT_EQ(report["files"].size(), 3u) << out.str();
  const auto& stdinDoc = report["files"][0];
  EXPECT_EQ(stdinDoc["file"], "-");
  EXPECT_EQ(stdinDoc["kind"], "adcfg") << "guessed from the content";
  EXPECT_FALSE(stdinDoc["applies"].get<bool>());
  bool placementError = false;
  // Looks for an error inside the first placement. rfind with position 0 can match only at the
  // start of the string, so "$.placeList[0].launchTime" counts, while an error on "$.placeList"
  // itself, such as a missing game placement, does not.
  for (const auto& f : stdinDoc["faults"])
    placementError |=
        f["severity"] == "error" && f["path"].get<std::string>().rfind("$.placeList[0]", 0) == 0;
  EXPECT_TRUE(placementError) << stdinDoc.dump();
  EXPECT_EQ(report["files"][1]["kind"], "gbcfg");
  // The channel is absent here, which gives at least one warning but no error.
  EXPECT_EQ(report["files"][1]["errors"], 0);
  EXPECT_GE(report["files"][1]["warnings"].get<int>(), 1);
  // An unreadable file carries an "error" text in place of the counts read from the others.
  EXPECT_NE(report["files"][2]["error"].get<std::string>().find("cannot read"), std::string::npos);
  EXPECT_FALSE(report["ok"].get<bool>());

  // Standard input alone, a document that applies.
  std::istringstream good(R"({"channel":"c","appname":"x","appdesc":"d","debug":false,"uselocal":false})");
  // Empties the stream, or the search below would run over the JSON report as well.
  out.str("");
  EXPECT_EQ(app::RunConfigCheck({"-"}, out, false, good), 0) << out.str();
  EXPECT_NE(out.str().find("-: game-box configuration"), std::string::npos) << out.str();
}

// Input that is too deep, too large or out of range must end in an ordinary error line, and long
// text from the document must not be copied whole into the output.
TEST_F(ConfigCheckCommand, DocumentsOutsideTheReaderLimitsAndLongKeysGiveShortLines) {
  struct Case {
    const char* name;
    std::string text;
    std::string fault;  // in the output
  };
  // Used for a key and for its value, this makes a document of about 1,000,030 bytes. That is
  // still under the limit of 1,048,576, so the case reaches the shortening of long keys and not
  // the size check.
  const std::string big(500'000, 'x');
  // The byte positions count from 1. In "deep", {"a": takes 5 bytes and the object is level 1, so
  // 63 brackets reach level 64 at byte 68 and the bracket at byte 69 is one too many. In "number
  // overflow" the number fills bytes 43 to 47, and 1e309 is beyond the largest double, about
  // 1.8e308. The third text holds 2 << 20 = 2,097,152 letters, twice the limit.
  const std::vector<Case> cases = {
      {"deep", "{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
       "error   $: at byte 69: nesting deeper than 64 levels"},
      {"number overflow", R"({"channel":"a","advertparam_x_lowerlevel":1e309})",
       "error   $: at byte 47: number out of range"},
      {"over the size limit", "{\"k\":\"" + std::string(2 << 20, 'k') + "\"}",
       "more than the limit of 1048576"},
      {"long key and value", "{\"channel\":\"a\",\"advertparam_" + big + "\":\"" + big + "\"}",
       "error   $.advertparam_xxx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream o;
    // The file exists and can be opened, so a document beyond the limits counts as faulty, with
    // exit code 1 and not 2.
    EXPECT_EQ(app::RunConfigCheck({write("gbcfg.json", c.text)}, o), 1);
    EXPECT_NE(o.str().find(c.fault), std::string::npos) << o.str().substr(0, 2000);
    // The bound is on the whole report, though the documents run from under 50 bytes to over 2
    // million. The substr keeps a failing test from printing a huge report itself.
    EXPECT_LT(o.str().size(), 1000u) << o.str().substr(0, 2000);
  }
}

// A known name wins over the content: "GBCFG-test.json" is a game-box document in spite of its
// placeList, and it matches in capitals and with a suffix. With an unknown name the placeList
// decides, and text that cannot be parsed falls back to GameBox.
TEST(ConfigKindGuess, NameFirstThenContent) {
  EXPECT_EQ(app::GuessConfigKind("x/adcfg.json", "{}"), ConfigKind::Advert);
  EXPECT_EQ(app::GuessConfigKind("x/GBCFG-test.json", R"({"placeList":[]})"), ConfigKind::GameBox);
  EXPECT_EQ(app::GuessConfigKind("remote.json", R"({"placeList":[]})"), ConfigKind::Advert);
  EXPECT_EQ(app::GuessConfigKind("remote.json", R"({"channel":"a"})"), ConfigKind::GameBox);
  EXPECT_EQ(app::GuessConfigKind("remote.json", "not json"), ConfigKind::GameBox);
}

// The documents the game ships must pass their own checker.
TEST(ConfigCheckShipped, ShippedDocumentsApplyCompletely) {
  auto dir = testsupport::SourceAssetsDir() / "StreamingAssets";
  std::vector<std::string> files;
  for (const char* name : {"gbcfg.json", "adcfg.json"})
    if (std::filesystem::exists(dir / name))
      files.push_back((dir / name).string());
  // Skips only when neither document is there; if just one exists, that one is still checked.
  if (files.empty())
    GTEST_SKIP() << "no shipped configuration documents yet";
  std::ostringstream out;
  // Warnings would pass here, since only errors change the exit code.
  EXPECT_EQ(app::RunConfigCheck(files, out), 0) << out.str();
}

}  // namespace
