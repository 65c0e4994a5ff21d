// The ad manager: which document it reads, the placement table across a first, second and refused
// third document, malformed documents (typed error at the first fault, what came before stays),
// network start-up and the vendor table, permissions and the start-up placement routines.
#include <gtest/gtest.h>

#include <any>

#include "adclients/AdMobClient.h"
#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/Printers.h"

namespace {

using namespace adstest;
using namespace engine::adclients;
using Kemb::AdvertConfigError;
using Kemb::AdvertManager;
using Kemb::AdvertPlacement;
using Kemb::KEMBUtil;

// Shared base of the tests below. placementNames() renders the table in force as
// "name:controllers" in the order placementList() iterates, so one comparison checks names, order
// and controller counts together: a placement with two ad units reads "levelend_it:2". manager()
// asks for the instance anew on each call and gives null until a manager exists, so
// placementNames() needs a created manager first.
class ManagerTest : public AdsTest {
 protected:
  AdvertManager* manager() { return AdvertManager::Instance(); }
  std::vector<std::string> placementNames() {
    std::vector<std::string> out;
    for (const auto& [name, p] : manager()->placementList())
      out.push_back(name + ":" + std::to_string(p->controllerCount()));
    return out;
  }
};

// Two things prove the source: the table holds the placement that only the stored document names,
// and the log lacks the line written when the shipped file is read.
TEST_F(ManagerTest, StoredDocumentWinsOverTheShippedFile) {
  makeManager(Doc({Place("stored_only", "Interstitial", {Ad("TopOn", "t")})}));
  EXPECT_EQ(placementNames(), std::vector<std::string>{"stored_only:1"});
  EXPECT_FALSE(logged("getPreferenceString from Resources"));
}

// Runs against the real shipped ad document, so changing its placements, units or play models
// means changing the expectations here as well.
TEST_F(ManagerTest, ShippedFileIsReadWhenNothingIsStored) {
  AdvertManager* m = AdvertManager::getInstance("Mirrorshot", "desc", false);
  EXPECT_TRUE(logged("KEMBMSG AdvertManager getPreferenceString from Resources"));
  EXPECT_TRUE(logged("KEMBMSG AdvertManager Init config by {"));
  // ASSERT rather than EXPECT, because the next line dereferences the same placement and a null
  // would crash the whole test program.
  ASSERT_NE(m->getPlacement(std::string("levelend_it")), nullptr);
  EXPECT_EQ(m->getPlacement(std::string("levelend_it"))->controllerCount(), 3u);
  EXPECT_EQ(m->getPlacement(std::string("gethint_rv"))->showType(), AdvertPlacement::SHOWTYPE_ROTATE);
  for (const char* name :
       {"banner_position", "splash_position", "setupbanner_position", "setupinterstitial_position"})
    EXPECT_NE(m->getPlacement(std::string(name)), nullptr) << name;
  // Reading the document is enough to start the networks: no placement has been loaded or shown at
  // this point.
  EXPECT_EQ(TopOnClient::instance().startCount(), 1);
  EXPECT_TRUE(UnityAdsClient::instance().initialized());
  EXPECT_TRUE(AdMobClient::instance().initialized());
}

// With neither a stored nor a shipped document, getInstance() still returns a usable manager with
// an empty table, and lookups give null instead of failing.
TEST_F(ManagerTest, NoDocumentAnywhereLeavesAnEmptyManager) {
  // Declaration order matters: locals are destroyed in reverse, so the SDK scope goes first, then
  // the platform, and the empty folder last, after everything that was given its path.
  testsupport::TempDir emptyAssets;
  testsupport::TestPlatform bare(engine::SystemLanguage::English, emptyAssets.path());
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);
  AdvertManager* m = AdvertManager::getInstance(std::nullopt, std::nullopt, false);
  // The line is looked up in the log of the platform made in this test, not through the fixture's
  // logged().
  EXPECT_TRUE(bare.log().contains("KEMBMSG AdvertManager Init config can not find config"));
  EXPECT_TRUE(m->placementList().empty());
  EXPECT_EQ(m->getPlacement(std::string("levelend_it")), nullptr);
}

// The first document fills the table. The second replaces it, and the old table becomes the
// backup. The third finds both in use and is refused, leaving the second document's placements in
// force.
TEST_F(ManagerTest, PlacementTableAcrossThreeDocuments) {
  makeManager(Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "first")})}));
  // Kept for comparing addresses only. It must not be dereferenced once the second document is in,
  // as a caller's old pointer no longer leads to the placement in force.
  AdvertPlacement* first = manager()->getPlacement(std::string("levelend_it"));

  nlohmann::json second = Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "a"), Ad("TopOn", "b")}),
                               Place("gethint_rv", "RewardVideo", {Ad("TopOn", "r")})});
  EXPECT_TRUE(manager()->libInitByJConfig(&second));
  EXPECT_TRUE(manager()->hasBackupPlacementList());
  // The same name now gives a different object, so code that holds a placement across a new
  // document has to look it up again.
  EXPECT_NE(manager()->getPlacement(std::string("levelend_it")), first);
  EXPECT_EQ(placementNames(), (std::vector<std::string>{"levelend_it:2", "gethint_rv:1"}));

  nlohmann::json third = Doc({Place("other", "Banner", {Ad("TopOn", "x")})});
  // Taken directly before the third document, so that the difference below counts the starts of
  // that document alone.
  const int startsBefore = TopOnClient::instance().startCount();
  EXPECT_FALSE(manager()->libInitByJConfig(&third));
  EXPECT_TRUE(logged("libInitByJConfig placelist and bk placelist all not null"));
  EXPECT_EQ(placementNames(), (std::vector<std::string>{"levelend_it:2", "gethint_rv:1"}));
  EXPECT_EQ(TopOnClient::instance().startCount(), startsBefore + 1);  // vendors start again all the same
}

// A backup is taken only when the table being replaced has entries. The second document replaces
// an empty table, so no backup is made and the third is still accepted: "a:1" gives way to "b:1".
// With a filled first document, as in the test above, the third would be refused.
TEST_F(ManagerTest, EmptyFirstTableTakesNoBackup) {
  makeManager(Doc({}));
  nlohmann::json second = Doc({Place("a", "Interstitial", {Ad("TopOn", "a")})});
  nlohmann::json third = Doc({Place("b", "Interstitial", {Ad("TopOn", "b")})});
  EXPECT_TRUE(manager()->libInitByJConfig(&second));
  EXPECT_FALSE(manager()->hasBackupPlacementList());
  EXPECT_TRUE(manager()->libInitByJConfig(&third));
  EXPECT_EQ(placementNames(), std::vector<std::string>{"b:1"});
}

// Null, a missing vendorList and a missing placeList are refusals: false and a log line, not an
// AdvertConfigError. A key that is present with the wrong type throws instead, as the malformed
// cases show.
TEST_F(ManagerTest, RefusedDocuments) {
  makeManager(Doc({}));
  EXPECT_FALSE(manager()->libInitByJConfig(nullptr));
  EXPECT_TRUE(logged("libInitByJConfig param null"));
  nlohmann::json noVendors = {{"placeList", nlohmann::json::array()}};
  EXPECT_FALSE(manager()->libInitByJConfig(&noVendors));
  EXPECT_TRUE(logged("libInitByJConfig vendorlist null"));
  // vendorList is handled before placeList is looked for, so a false result does not mean that
  // nothing happened: Unity already has its new game id.
  nlohmann::json noPlaces = {{"vendorList", {Vendor("Unity", "g2")}}};
  EXPECT_FALSE(manager()->libInitByJConfig(&noPlaces));
  EXPECT_TRUE(logged("libInitByJConfig placelist null"));
  EXPECT_EQ(UnityAdsClient::instance().gameId(), "g2");  // the vendors of that document did start
}

// One way to damage GoodDoc(). spoil changes the parsed document in place, and the test then
// stores its text.
struct MalformedCase {
  std::string name;
  std::function<void(nlohmann::json&)> spoil;
  // Compared with AdvertConfigError::path(), which begins at the top-level key. The findings of
  // KEMBConfigSchema write the same place with a leading "$.".
  std::string path;
  std::vector<std::string> placementsAfter;  // what was built before the fault stays
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of MalformedCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that ManagerTest already has.
class MalformedDocument : public ManagerTest, public ::testing::WithParamInterface<MalformedCase> {};

// The cases address this document by index: p0 has two units, p1 has one, and the entry at
// vendorList[1], which comes from Doc(), has to be TopOn. Reordering the placements, units or
// vendors would send the faults to other entries and break the expected paths and counts.
nlohmann::json GoodDoc() {
  return Doc({Place("p0", "Interstitial", {Ad("TopOn", "a"), Ad("Admob", "b")}),
              Place("p1", "RewardVideo", {Ad("TopOn", "r")})});
}

// The fault is met inside getInstance() while the manager is being set up. The exception reaches
// the caller, yet the manager stays reachable through Instance() with the placements built up to
// then.
TEST_P(MalformedDocument, StopsAtTheFirstFaultWithATypedError) {
  const MalformedCase& c = GetParam();
  nlohmann::json doc = GoodDoc();
  c.spoil(doc);
  // The spoilt document takes the stored-preference route, so the error is raised by start-up
  // itself and not by a direct call to libInitByJConfigText().
  Kemb::KEMBUtil::setPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG, doc.dump());
  try {
    AdvertManager::getInstance("app", "desc", false);
    // FAIL() returns from the test, so the table is compared only after the expected error. An
    // exception of another type is not caught here and fails the test through GoogleTest.
    FAIL() << "no error for " << c.name;
  } catch (const AdvertConfigError& e) {
    EXPECT_EQ(e.path(), c.path) << c.name << ": " << e.what();
  }
  // Instance() must give a manager even though getInstance() threw: placementNames() dereferences
  // it.
  EXPECT_EQ(placementNames(), c.placementsAfter) << c.name;
}

// The expected tables show the build order. launchTime and show are read before the placement is
// made, so a fault there leaves no trace of it: without launchTime in p1 only "p0:2" remains.
// adList is read afterwards, so a bad one leaves "p1:0". Units are added one by one: a fault in
// adList[1] of p0 leaves "p0:1".
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedDocument,
    ::testing::Values(
        MalformedCase{
            "vendorList not an array", [](auto& d) { d["vendorList"] = "Admob"; }, "vendorList", {}},
        MalformedCase{"vendor not an object", [](auto& d) { d["vendorList"][1] = 7; }, "vendorList[1]", {}},
        MalformedCase{"notinit not a boolean",
                      [](auto& d) { d["vendorList"][0]["notinit"] = "maybe"; },
                      "vendorList[0].notinit",
                      {}},
        MalformedCase{"TopOn without key",
                      [](auto& d) { d["vendorList"][1]["appid"] = "onlyid"; },
                      "vendorList[1].appid",
                      {}},
        MalformedCase{"TopOn without appid",
                      [](auto& d) { d["vendorList"][1].erase("appid"); },
                      "vendorList[1].appid",
                      {}},
        MalformedCase{"placeList not an array",
                      [](auto& d) { d["placeList"] = nlohmann::json::object(); },
                      "placeList",
                      {}},
        MalformedCase{"launchTime missing",
                      [](auto& d) { d["placeList"][1].erase("launchTime"); },
                      "placeList[1].launchTime",
                      {"p0:2"}},
        MalformedCase{
            "show not boolean", [](auto& d) { d["placeList"][0]["show"] = 1; }, "placeList[0].show", {}},
        MalformedCase{"adList not an array",
                      [](auto& d) { d["placeList"][1]["adList"] = "none"; },
                      "placeList[1].adList",
                      {"p0:2", "p1:0"}},
        MalformedCase{"ad entry not an object",
                      [](auto& d) { d["placeList"][0]["adList"][1] = "b"; },
                      "placeList[0].adList[1]",
                      {"p0:1"}},
        MalformedCase{"showTimes missing",
                      [](auto& d) { d["placeList"][0]["adList"][1].erase("showTimes"); },
                      "placeList[0].adList[1].showTimes",
                      {"p0:1"}},
        MalformedCase{"loadSecond not an integer",
                      [](auto& d) { d["placeList"][1]["adList"][0]["loadSecond"] = "1h"; },
                      "placeList[1].adList[0].loadSecond",
                      {"p0:2", "p1:0"}}),
    testsupport::PrintedName());

// The first text breaks off inside an array. The second is well-formed JSON, but 1e309 is beyond
// the range of a double, which nlohmann reports with an out_of_range exception rather than a
// parse_error. Callers are to see AdvertConfigError for both.
TEST_F(ManagerTest, NotJsonIsATypedErrorToo) {
  AdvertManager* manager = AdvertManager::getInstance("app", "desc", false);
  EXPECT_THROW(manager->libInitByJConfigText("{\"vendorList\": ["), AdvertConfigError);
  EXPECT_THROW(manager->libInitByJConfigText("{\"vendorList\": [1e309]}"), AdvertConfigError);
}

// One document with five entries, each bending a different rule, none of which stops the entries
// after it.
TEST_F(ManagerTest, PlacementEntryRules) {
  makeManager(Doc({Place("video", "Video", {Ad("TopOn", "t")}),
                   {{"name", "nomodel"}, {"type", "Interstitial"}, {"launchTime", 0}, {"show", true}},
                   Place("levelend_it", "Interstitial", {Ad("TopOn", "a")}),
                   Place("levelend_it", "Banner", {Ad("TopOn", "b"), Ad("TopOn", "c")}),
                   Place("", "Banner", {Ad("TopOn", "z")})}));
  // "Video" is not a known type and reads as Splash, type 1. TopOn builds no controller for that
  // type, which is why the table below lists "video:0".
  EXPECT_EQ(manager()->getPlacement(std::string("video"))->type(), AdvertManager::ADTYPE_SPLASH);
  EXPECT_TRUE(logged("addAdvertController TopOn unknow type 1"));
  EXPECT_EQ(manager()->getPlacement(std::string("nomodel"))->showType(), AdvertPlacement::SHOWTYPE_PRIORITY);
  EXPECT_TRUE(logged("libInitByJConfig place nomodel without adlist "));
  // Two entries with one name share a placement: 1 + 2 units give 3 controllers. The first entry
  // decides the type.
  AdvertPlacement* merged = manager()->getPlacement(std::string("levelend_it"));
  EXPECT_EQ(merged->type(), AdvertManager::ADTYPE_INTERSTITIAL);
  EXPECT_EQ(merged->controllerCount(), 3u);
  // The last controller comes from the entry that says Banner, yet it is built with the type of
  // the existing placement.
  EXPECT_EQ(merged->controller(2)->type(), AdvertManager::ADTYPE_INTERSTITIAL);
  EXPECT_TRUE(logged("createPlacement param error "));
  // The order is that of the document, not alphabetical. The entry with the empty name was
  // refused, so it has no row.
  EXPECT_EQ(placementNames(), (std::vector<std::string>{"video:0", "nomodel:0", "levelend_it:3"}));
}

// A missing name and an empty one are logged as parameter errors, while an unknown name is an
// ordinary miss that returns null silently, so the count stays at 2. The empty document matters:
// an unnamed placement entry would log the same message and spoil the count.
TEST_F(ManagerTest, GetPlacementWithoutName) {
  makeManager(Doc({}));
  EXPECT_EQ(manager()->getPlacement(std::nullopt), nullptr);
  EXPECT_EQ(manager()->getPlacement(std::string("")), nullptr);
  EXPECT_EQ(loggedCount("KEMBMSG AdvertManager createPlacement param error "), 2u);
  EXPECT_EQ(manager()->getPlacement(std::string("unknown")), nullptr);
  EXPECT_EQ(loggedCount("createPlacement param error "), 2u);
}

// Instance() does not create a manager. It logs and returns null until getInstance() has been
// called.
TEST_F(ManagerTest, InstanceBeforeCreation) {
  EXPECT_EQ(AdvertManager::Instance(), nullptr);
  EXPECT_TRUE(logged("KEMBMSG AdvertManager getInstance return null"));
}

// Walks a vendor list with a repeated vendor, one marked notinit, an unknown one, one without a
// name and one without an app id. Entries that cannot be started do not stop the ones that follow.
TEST_F(ManagerTest, VendorStartAndRecord) {
  // Set before the manager is made, because TopOn is given the channel when it starts.
  Kemb::KEMBManager::state().m_channel = "googleplay";
  nlohmann::json doc = {{"vendorList",
                         {Vendor("TopOn", "id1|key1|extra"),
                          Vendor("Unity", "g1", true),
                          Vendor("vivo", "v1"),
                          {{"appid", "orphan"}},
                          Vendor("TopOn", "id2|key2"),
                          {{"name", "Admob"}}}},
                        {"placeList", nlohmann::json::array()}};
  makeManager(doc, true);
  TopOnClient& topon = TopOnClient::instance();
  // Both TopOn entries start the client, and the values of the later one remain. From
  // "id1|key1|extra" only the first two parts are used, as the log line below shows.
  EXPECT_EQ(topon.startCount(), 2);
  EXPECT_EQ(topon.appId(), "id2");
  EXPECT_EQ(topon.appKey(), "key2");
  EXPECT_EQ(topon.channel(), "googleplay");
  EXPECT_TRUE(topon.logDebug());
  auto starts = AdSimulator::instance().calls("TopOn", "start");
  EXPECT_TRUE(logged("initVendor init TopOn channel googleplay appid id1 appkey key1 ifdebug True"));
  EXPECT_TRUE(logged("initVendor source Unity appId g1 notinit True"));
  // notinit keeps the network from starting but not from being recorded: its app id is still
  // returned further down.
  EXPECT_FALSE(UnityAdsClient::instance().initialized());
  EXPECT_TRUE(logged("initVendor unknow adname vivo"));
  EXPECT_TRUE(logged("initVendor error source"));
  // The record keeps the configured text whole; the split into id and key is made only for
  // starting the client. The unknown vendor vivo is recorded as well.
  EXPECT_EQ(manager()->getAppId("TopOn"), "id2|key2");
  EXPECT_EQ(manager()->getAppId("Unity"), "g1");
  EXPECT_EQ(manager()->getAppId("vivo"), "v1");
  EXPECT_EQ(manager()->getAppId("Admob"), std::nullopt);  // recorded without an app id
  // A vendor that is not in the document gives the same answer as one recorded without an app id,
  // so getAppId() cannot tell the two apart.
  EXPECT_EQ(manager()->getAppId("GDT"), std::nullopt);
  EXPECT_TRUE(AdMobClient::instance().initialized());
  EXPECT_TRUE(logged("initVendor init admob status InitializationStatus: Ready"));
}

// Type 4 is a gap in the numbering and reads like the out-of-range values 0 and -1. The function
// is static and needs no manager.
TEST_F(ManagerTest, AdTypeNames) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {1, "Splash"},      {2, "Banner"},    {3, "Interstitial"}, {4, "UnknowType"},
      {5, "RewardVideo"}, {6, "FullVideo"}, {0, "UnknowType"},   {-1, "UnknowType"}};
  for (const auto& [type, name] : cases)
    EXPECT_EQ(AdvertManager::getAdTtypeString(type), name) << type;
}

// gates holds the launchTime of one placement each, in document order, and expected is what
// MinValidLaunchtime() gives for that table.
struct MinLaunchCase {
  std::vector<int> gates;
  int32_t expected;
};

void PrintTo(const MinLaunchCase& c, std::ostream* os) {
  if (c.gates.empty())
    *os << "no gates";
  else
    *os << "gates " << ::testing::PrintToString(c.gates);
  *os << " lowest " << c.expected;
}

class MinLaunch : public ManagerTest, public ::testing::WithParamInterface<MinLaunchCase> {};

// The placements need distinct names, since entries with the same name merge into one placement
// and a gate would be lost.
TEST_P(MinLaunch, LowestGateInTableOrder) {
  std::vector<nlohmann::json> places;
  for (size_t i = 0; i < GetParam().gates.size(); ++i)
    places.push_back(Place("p" + std::to_string(i), "Interstitial", {}, "Priority", GetParam().gates[i]));
  makeManager(Doc(places));
  EXPECT_EQ(manager()->MinValidLaunchtime(), GetParam().expected);
}

// The order of the gates matters once -1 is among them. For {-1, 4} the later 4 replaces the -1,
// giving 4; for {4, -1} the -1 is lower than 4 and is the last word, giving -1. An empty table
// gives -1 too.
INSTANTIATE_TEST_SUITE_P(Cases, MinLaunch,
                         ::testing::Values(MinLaunchCase{{3, 5}, 3}, MinLaunchCase{{}, -1},
                                           MinLaunchCase{{-1, 4}, 4}, MinLaunchCase{{4, -1}, -1}),
                         testsupport::PrintedName());

// The single gate of 3 is also the lowest. At run 2 the request is logged and the list stays
// empty; at run 3 it goes through. The caller's list is filled across the calls, and after all
// three it holds each permission once.
TEST_F(ManagerTest, PermissionsByAdSource) {
  makeManager(Doc({Place("p", "Interstitial", {}, "Priority", 3)}));
  std::vector<std::string> list;
  KEMBUtil::AppRunCount(2);
  manager()->getNeededPermissionByAdSource("TT", list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(logged("getNeededPermissionByAdSource launchtime lower then min valid launch time"));
  KEMBUtil::AppRunCount(3);
  manager()->getNeededPermissionByAdSource("TT", list);
  manager()->getNeededPermissionByAdSource("GDT", list);
  manager()->getNeededPermissionByAdSource("Admob", list);
  EXPECT_EQ(list, (std::vector<std::string>{"android.permission.READ_PHONE_STATE",
                                            "android.permission.WRITE_EXTERNAL_STORAGE"}));
}

// any_cast throws bad_any_cast for any other type, so this also checks that the routine yields
// exactly a bool.
bool currentValue(const engine::Routine& r) {
  return std::any_cast<bool>(r.current());
}

// Three ways for a start-up routine to come to nothing: no placement ends it without a yield,
// while a placement without units or with its show flag off yields false once.
TEST_F(ManagerTest, StartupPlacementRoutines) {
  makeManager(
      Doc({Place("splash_position", "Splash", {}),
           Place("setupinterstitial_position", "Interstitial", {Ad("TopOn", "si")}, "Priority", 0, false)}));
  engine::Routine banner = manager()->LoadSetupBanner(nullptr, nullptr);
  EXPECT_FALSE(banner.MoveNext());
  EXPECT_TRUE(logged("KEMBMSG AdvertManager LoadBanner can not find placement"));
  // Closing looks for the same missing placement and logs the same line, hence the count of 2
  // below.
  EXPECT_FALSE(manager()->CloseSetupBanner());
  EXPECT_EQ(loggedCount("LoadBanner can not find placement"), 2u);

  engine::Routine splash = manager()->LoadAndShowSplash(nullptr, nullptr);
  EXPECT_TRUE(splash.MoveNext());
  EXPECT_FALSE(currentValue(splash));
  EXPECT_TRUE(logged("load no controller "));
  EXPECT_FALSE(splash.MoveNext());
  // Closing succeeds although the splash placement has no controllers and showed nothing.
  EXPECT_TRUE(manager()->closeSplash());

  engine::Routine inter = manager()->LoadSetupInterstitial(nullptr, nullptr);
  EXPECT_TRUE(inter.MoveNext());
  EXPECT_FALSE(currentValue(inter));
  EXPECT_TRUE(logged("AdvertPlacement loadAndShow with ifShow false"));
}

// The routine yields true once the request is accepted, before any ad has arrived. The show then
// follows from the client's loaded callback, with no further MoveNext().
TEST_F(ManagerTest, StartupRoutineLoadsAndShows) {
  makeManager(Doc({Place("setupinterstitial_position", "Interstitial", {Ad("TopOn", "si")})}));
  engine::Routine inter = manager()->LoadSetupInterstitial(nullptr, nullptr);
  EXPECT_TRUE(inter.MoveNext());
  EXPECT_TRUE(currentValue(inter));
  TopOnClient::instance().interstitial().deliverLoaded("si");
  EXPECT_EQ(AdSimulator::instance().calls("TopOn", "interstitial.show").size(), 1u);
}

// After a newer document replaced the placements, a client callback reaches only the controllers
// of the table in force: one callback, one report, for the router-fed TopOn units and for Unity's
// listener list alike.
TEST_F(ManagerTest, OneCallbackGivesOneReportAfterASecondDocument) {
  // The same document is applied twice on purpose. Both tables then hold controllers for the same
  // unit ids, so a leftover controller of the first table would answer the same callback.
  auto doc = Doc({Place("levelend_it", "Interstitial", {Ad("TopOn", "it1"), Ad("Unity", "video")}),
                  Place("banner_position", "Banner", {Ad("TopOn", "b1")})});
  makeManager(doc);
  // Looks the placements up by name on each call, so the second call reaches the new table and not
  // the replaced one.
  auto loadAll = [&] {
    for (const char* name : {"levelend_it", "banner_position"})
      manager()->getPlacement(std::string(name))->load(nullptr, nullptr);
  };
  loadAll();  // the first table's controllers wait for their loads
  ASSERT_TRUE(manager()->libInitByJConfig(&doc));
  loadAll();
  // Drops what was reported while the two tables were loading, so the counts below start from
  // zero.
  host_->clear();
  TopOnClient::instance().interstitial().deliverLoaded("it1");
  TopOnClient::instance().banner().deliverLoaded("b1");
  UnityAdsClient::instance().deliverReady("video");
  // Counts the reports of one event whose parameters name onAdReady. The comparison binds tighter
  // than +=, so each report adds 0 or 1.
  auto ready = [&](const std::string& event) {
    size_t n = 0;
    for (const auto& p : params(event))
      n += p.find("event-name,onAdReady") != std::string::npos;
    return n;
  };
  // A 2 here would mean that the replaced controllers still listen, a 0 that the new ones were not
  // connected.
  EXPECT_EQ(ready("TopOn-Interstitial"), 1u);
  EXPECT_EQ(ready("TopOn-Banner"), 1u);
  EXPECT_EQ(ready("Unity-Interstitial"), 1u);
  EXPECT_TRUE(manager()->getPlacement(std::string("levelend_it"))->isLoaded());
}

// The folder exists on disk as soon as the manager does, and lies directly inside one named
// "Kemb".
TEST_F(ManagerTest, LocalFolderIsMade) {
  makeManager(Doc({}));
  EXPECT_TRUE(std::filesystem::is_directory(manager()->localPath()));
  EXPECT_EQ(manager()->localPath().parent_path().filename(), "Kemb");
}

}  // namespace
