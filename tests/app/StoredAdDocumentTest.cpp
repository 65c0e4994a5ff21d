// The events report names placements from the ad document the data folder's game used: the
// stored copy a refresh kept when there is one, else the shipped file, unless --adcfg names one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/commands/EventsCommand.h"
#include "app/host/AnalyticsStore.h"
#include "app/report/StoredAdDocument.h"
#include "engine/PreferenceStore.h"
#include "tests/support/TestPlatform.h"

namespace {

using testsupport::TempDir;

// Checks which ad document names the placements in the events report, with one Unity event in a
// data folder and a shipped document in an assets folder. The documents built here differ in
// nothing but the placement name, so the name found in the report tells which document was read.
// The fixture is constructed anew for each test, so a stored copy or a broken store written by one
// test does not reach the other.
std::string Doc(const std::string& placement) {
  return R"({"vendorList":[{"name":"Unity","appid":"1"}],"placeList":[{"name":")" + placement +
         R"(","type":"Interstitial","launchTime":0,"show":true,"adList":[{"source":"Unity","adid":"video",)"
         R"("loadSecond":0,"showTimes":0}]}]})";
}

class StoredAdDocument : public ::testing::Test {
 protected:
  StoredAdDocument() {
    std::filesystem::create_directories(assets_.path() / "StreamingAssets");
    std::ofstream(assets_.path() / "StreamingAssets" / "adcfg.json") << Doc("shipped_it");
    app::AnalyticsStore s(app::AnalyticsStore::FileIn(data_.path()));
    // The ad-id, video, is the adid of the single ad in Doc, which ties this event to whichever
    // placement name the chosen document carries.
    s.append("unity", std::string("Unity-Interstitial"), "reporter,unity|ad-id,video|event-name,request");
  }
  std::string report(const app::EventsReportOptions& o = {}) {
    std::ostringstream out, err;
    EXPECT_EQ(app::RunEventsReport(data_.path(), assets_.path(), o, out, err), 0) << err.str();
    return out.str();
  }
  TempDir data_, assets_;
};

TEST_F(StoredAdDocument, TheStoredCopyNamesThePlacementsThenTheShippedOneOrTheOneAsked) {
  EXPECT_NE(report().find("shipped_it"), std::string::npos) << "nothing stored: the shipped file";
  {
    // The block destroys the store before report() looks for the stored copy.
    engine::PreferenceStore prefs(data_.path() / "prefs.sqlite");
    prefs.setString("adconfig", Doc("tried_it"));
  }
  const std::string stored = report();
  EXPECT_NE(stored.find("tried_it"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("(unknown)"), std::string::npos) << stored;
  app::AdDocumentChoice choice =
      app::ChooseAdDocument(data_.path(), assets_.path() / "StreamingAssets" / "adcfg.json");
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(choice.origin.rfind("stored copy in ", 0), 0u);

  const auto asked = assets_.path() / "asked.json";
  // The unnamed stream is closed at the end of the statement, so the document is complete on disk
  // before the report opens it.
  std::ofstream(asked) << Doc("asked_it");
  app::EventsReportOptions o;
  o.adcfg = asked;
  EXPECT_NE(report(o).find("asked_it"), std::string::npos);
}

TEST_F(StoredAdDocument, AStoreThatIsNotOneFallsBackToTheShippedFileAndSaysWhy) {
  std::ofstream(data_.path() / "prefs.sqlite") << "not a database";
  std::string why;
  EXPECT_FALSE(app::ReadStoredAdConfig(data_.path(), &why));
  EXPECT_NE(why.find("prefs.sqlite"), std::string::npos) << why;
  EXPECT_NE(report().find("shipped_it"), std::string::npos);
}

}  // namespace
