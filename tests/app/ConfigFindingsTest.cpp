// The checker that knows the game: the shipped ad document broken one way at a time, each with the
// error it must get (the placements the game shows, the networks' id shapes, ids and names that
// would corrupt the event parameters or the log lines, unknown keys); and the SDK refusing the
// unsafe ones when it applies a document.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

#include "game/AdPlacements.h"
#include "sdk/KEMBConfigSchema.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/Printers.h"
#include "tests/support/TestPlatform.h"

namespace {

using Kemb::KEMBConfigFinding;
using Kemb::KEMBConfigKind;
using Kemb::KEMBConfigSchema;
using nlohmann::json;

// Takes the shipped ad document, damages one thing in it and looks at what the schema check
// reports; a second group hands damaged documents to the SDK and expects an exception. Each case
// starts from a document newly read from disk, so one break cannot affect the next. The break is a
// function that edits the document in place, with the helpers below finding the placement or
// vendor by name. Because the shipped file is the starting point, its names and the order of its
// lists are part of what these tests rely on.
json Shipped() {
  std::ifstream in(testsupport::SourceAssetsDir() / "StreamingAssets" / "adcfg.json", std::ios::binary);
  return json::parse(in);
}

// Returns a reference into doc, so an assignment to the result changes the document itself. An
// unknown name throws: a renamed placement then stops the test with a clear message, where a
// silent miss would leave the document unbroken.
json& Placement(json& doc, const std::string& name) {
  for (json& p : doc["placeList"])
    if (p["name"] == name)
      return p;
  throw std::runtime_error("no placement " + name);
}

json& Vendor(json& doc, const std::string& name) {
  for (json& v : doc["vendorList"])
    if (v["name"] == name)
      return v;
  throw std::runtime_error("no vendor " + name);
}

// Builds a new list without the named placement, so those after it move down by one index. An
// unknown name removes nothing and is not reported.
void Remove(json& doc, const std::string& name) {
  json kept = json::array();
  for (json& p : doc["placeList"])
    if (p["name"] != name)
      kept.push_back(p);
  doc["placeList"] = kept;
}

// One way to break the document and the finding it must cause. Path is compared in full, message
// only as a part, so the rest of the wording can change.
struct BrokenCase {
  const char* name;
  std::function<void(json&)> breakIt;
  const char* path;     // the finding's path
  const char* message;  // a part of its message
  // Cases that leave this out expect an error; only the unknown key sets it to false.
  bool error = true;    // an error, else a warning
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

class BrokenDocuments : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDocuments, EachBreakGetsItsFinding) {
  const BrokenCase& c = GetParam();
  json doc = Shipped();
  // The document must have no findings before the break, warnings included; otherwise a finding
  // that was already there could be taken for the result of the break.
  ASSERT_TRUE(KEMBConfigSchema::check(KEMBConfigKind::Advert, doc, game::AdPlacements()).empty())
      << "the shipped document is clean";
  c.breakIt(doc);
  const auto findings = KEMBConfigSchema::check(KEMBConfigKind::Advert, doc, game::AdPlacements());
  std::string listed;
  bool found = false;
  for (const KEMBConfigFinding& f : findings) {
    listed += f.path + ": " + f.message + "\n";
    // Path, message and severity must all match on the same finding. Other findings are allowed,
    // since one break may cause several, and the loop runs to the end so that a failure can list
    // them all.
    found |= f.path == c.path && f.message.find(c.message) != std::string::npos &&
             (f.severity == KEMBConfigFinding::Severity::Error) == c.error;
  }
  EXPECT_TRUE(found) << "expected " << c.path << ": ..." << c.message << "...\nfound:\n" << listed;
  // Errors alone decide this: a break that causes a warning must leave the document applying
  // completely.
  EXPECT_EQ(KEMBConfigSchema::appliesCompletely(findings), !c.error) << listed;
}

// The indexes in the paths follow the shipped file: vendors are Admob 0, TopOn 1, Unity 2, and
// placements are levelend_it 0, banner_position 1, gethint_rv 2, splash_position 3,
// setupbanner_position 4. Reordering that file means changing the paths here. Control characters
// beyond ASCII are given as UTF-8 bytes and reported as code points: c2 9b is U+009B, and e2 80 ae
// is U+202E.
INSTANTIATE_TEST_SUITE_P(
    Shipped, BrokenDocuments,
    ::testing::Values(
        BrokenCase{"level-end interstitial removed", [](json& d) { Remove(d, "levelend_it"); }, "$.placeList",
                   "no placement \"levelend_it\" (Interstitial): the level end"},
        BrokenCase{"hint video removed", [](json& d) { Remove(d, "gethint_rv"); }, "$.placeList",
                   "no placement \"gethint_rv\" (RewardVideo): the Hint button"},
        BrokenCase{"hint video switched off", [](json& d) { Placement(d, "gethint_rv")["show"] = false; },
                   "$.placeList[2].show", "\"gethint_rv\" is switched off: the Hint button"},
        BrokenCase{"banner of another type",
                   [](json& d) { Placement(d, "banner_position")["type"] = "Interstitial"; },
                   "$.placeList[1].type", "must be of type Banner for the banner of every scene"},
        BrokenCase{"level-end interstitial without ads",
                   [](json& d) { Placement(d, "levelend_it")["adList"] = json::array(); },
                   "$.placeList[0].adList", "has no ad entry: the level end"},
        BrokenCase{"TopOn app key empty", [](json& d) { Vendor(d, "TopOn")["appid"] = "a5aa1f9deda26d|"; },
                   "$.vendorList[1].appid", "its app key is empty"},
        BrokenCase{"TopOn app id empty", [](json& d) { Vendor(d, "TopOn")["appid"] = "|4f7b9ac17decb9"; },
                   "$.vendorList[1].appid", "its app id is empty"},
        BrokenCase{"TopOn app id with a second bar", [](json& d) { Vendor(d, "TopOn")["appid"] = "a|b|c"; },
                   "$.vendorList[1].appid", "holds a second \"|\""},
        BrokenCase{"AdMob unit id as app id",
                   [](json& d) { Vendor(d, "Admob")["appid"] = "ca-app-pub-3940256099942544/1033173712"; },
                   "$.vendorList[0].appid", "this is an ad unit id"},
        BrokenCase{"AdMob app id as unit id",
                   [](json& d) {
                     // The separator tells the two AdMob ids apart: an app id has a tilde before
                     // its last number, a unit id a slash. This case and the one before it swap
                     // them in both directions.
                     Placement(d, "levelend_it")["adList"][0]["adid"] =
                         "ca-app-pub-3940256099942544~3347511713";
                   },
                   "$.placeList[0].adList[0].adid", "this is an app id"},
        BrokenCase{"Unity game id empty", [](json& d) { Vendor(d, "Unity")["appid"] = ""; },
                   "$.vendorList[2].appid", "the Unity game id is empty"},
        BrokenCase{"Unity unit id empty",
                   [](json& d) { Placement(d, "levelend_it")["adList"][2]["adid"] = ""; },
                   "$.placeList[0].adList[2].adid", "the Unity unit id is empty"},
        BrokenCase{"unit id missing", [](json& d) { Placement(d, "gethint_rv")["adList"][1].erase("adid"); },
                   "$.placeList[2].adList[1].adid", "never loads"},
        BrokenCase{"unit id forging an event",
                   [](json& d) { Placement(d, "levelend_it")["adList"][1]["adid"] = "x|event-name,show"; },
                   "$.placeList[0].adList[1].adid", "holds \"|\", which separates the event parameters"},
        BrokenCase{"unit id with a comma",
                   [](json& d) { Placement(d, "gethint_rv")["adList"][1]["adid"] = "b5,b4"; },
                   "$.placeList[2].adList[1].adid", "holds \",\""},
        BrokenCase{"unit id with an escape",
                   [](json& d) { Placement(d, "levelend_it")["adList"][2]["adid"] = "video\x1b[2J"; },
                   "$.placeList[0].adList[2].adid", "control character \\x1b"},
        BrokenCase{"unit id with a C1 control",
                   [](json& d) { Placement(d, "levelend_it")["adList"][2]["adid"] = "video\xc2\x9b"; },
                   "$.placeList[0].adList[2].adid", "control character U+009B"},
        BrokenCase{"placement name with a line break",
                   [](json& d) { Placement(d, "splash_position")["name"] = "splash\nforged line"; },
                   "$.placeList[3].name", "control character \\x0a"},
        BrokenCase{"placement name with a bidi control",
                   [](json& d) { Placement(d, "splash_position")["name"] = "splash\xe2\x80\xae"; },
                   "$.placeList[3].name", "bidirectional control U+202E"},
        BrokenCase{"placement name with a bar",
                   [](json& d) { Placement(d, "setupbanner_position")["name"] = "setup|banner"; },
                   "$.placeList[4].name", "holds \"|\""},
        BrokenCase{"unknown key in a placement",
                   [](json& d) { Placement(d, "splash_position")["lauchTime"] = 1; },
                   "$.placeList[3].lauchTime", "did you mean \"launchTime\"?", false}),
    testsupport::PrintedName());

// The SDK applies the same rule: a document whose unit id or placement name would forge event
// parameters or log lines is refused, naming the member at fault.
class UnsafeApply : public adstest::AdsTest {};

TEST_F(UnsafeApply, TheSdkRefusesUnsafeIdsAndNames) {
  // The paths have no leading "$." here, unlike those of the schema check, because they are
  // compared with the start of the exception's text.
  const std::vector<std::pair<std::string, std::function<void(json&)>>> cases{
      {"placeList[0].adList[1].adid",
       [](json& d) { Placement(d, "levelend_it")["adList"][1]["adid"] = "x|event-name,show"; }},
      {"placeList[3].name", [](json& d) { Placement(d, "splash_position")["name"] = "a\rb"; }},
      {"vendorList[2].appid", [](json& d) { Vendor(d, "Unity")["appid"] = "14\x1b]0;x\x07"; }},
  };
  for (const auto& [path, breakIt] : cases) {
    SCOPED_TRACE(path);
    freshSdk();
    // The manager starts from empty lists, which hold nothing to refuse, so the exception must
    // come from the document applied afterwards.
    makeManager(json{{"vendorList", json::array()}, {"placeList", json::array()}});
    json doc = Shipped();
    breakIt(doc);
    try {
      // dump writes control characters as JSON escapes, so the text stays valid JSON and the SDK
      // meets the raw character only after parsing it.
      Kemb::AdvertManager::Instance()->libInitByJConfigText(doc.dump());
      // Reached only when nothing was thrown, which means the unsafe document was taken.
      ADD_FAILURE() << "applied";
    } catch (const std::exception& e) {
      // The message must begin with the path of the member at fault; having it somewhere later in
      // the text is not enough.
      EXPECT_EQ(std::string(e.what()).rfind(path, 0), 0u) << e.what();
    }
  }
}

}  // namespace
