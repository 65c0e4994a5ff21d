// Outside text on the terminal: board titles, unit ids, placement names and event parameters
// printed by solve, ads status, events and the events report show their controls (C0, C1, bidi)
// as escapes, so a crafted file cannot retitle or clear the terminal or forge an output line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/commands/AdsCommand.h"
#include "app/commands/EventsCommand.h"
#include "app/commands/SolveCommand.h"
#include "app/host/AnalyticsStore.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"

using testsupport::TempDir;

namespace {

// Retitles the terminal, clears it, starts an 8-bit CSI and turns the line right to left.
const std::string kHostile =
    "x\x1b]0;owned\x07\x1b[2J\r\nforged\xc2\x9b"
    "2J\xe2\x80\xae";
const std::string kShown = "x\\x1b]0;owned\\x07\\x1b[2J\\r\\nforged\\u009b2J\\u202e";

// Nothing a terminal acts on is left: no C0 but line breaks and the tabs between columns, no C1
// or bidi control.
void ExpectInert(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << "control " << int(c) << " at " << i << " in " << text;
    EXPECT_NE(c, 0x7f);
    if (c == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next <= 0x9f) << text;
    }
  }
  EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos) << text;
}

TEST(HostileText, SolvePrintsABoardTitleEscaped) {
  testsupport::TestPlatform platform;
  TempDir dir;
  testsupport::WriteBytes(dir.path() / "t.json",
                          R"({"title": ")" +
                              std::string("x\\u001b]0;owned\\u0007\\u001b[2J\\r\\nforged\\u009b2J\\u202e") +
                              R"(", "map": [".....", "..L.E", "..^.."]})");
  std::ostringstream out, err;
  app::SolveBoards({(dir.path() / "t.json").string()}, dir.path(), out, err);
  EXPECT_NE(out.str().find("t.json (" + kShown + ", "), std::string::npos) << out.str() << err.str();
  ExpectInert(out.str());
  ExpectInert(err.str());
}

TEST(HostileText, AdsStatusPrintsIdsAndNamesEscaped) {
  TempDir dir;
  // The report is a file of lines (a line break in an id is the configuration check's to refuse);
  // everything else in a line is shown, never obeyed.
  const std::string hostile =
      "x\x1b]0;owned\x07\x1b[2J\rforged\xc2\x9b"
      "2J\xe2\x80\xae";
  nlohmann::json report = {{"generated_utc", "2026-12-25 10:00:00"}, {"ad_manager", true}};
  report["placements"] = {{{"name", "levelend_it"},
                           {"controllers",
                            {{{"network", "TopOn"},
                              {"unit_id", hostile},
                              {"state", "loaded"},
                              {"loaded_at", nullptr},
                              {"last_error", nullptr}}}}}};
  testsupport::WriteBytes(app::AdsStatusFile(dir.path()), report.dump());
  std::ostringstream out, err;
  ASSERT_EQ(app::RunAdsStatus(dir.path(), app::AdsStatusFormat::Text, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("  [0] TopOn x\\x1b]0;owned\\x07\\x1b[2J\\rforged\\u009b2J\\u202e loaded"),
            std::string::npos)
      << out.str();
  ExpectInert(out.str());
}

TEST(HostileText, EventsAndTheirReportPrintParametersEscaped) {
  TempDir dir, assets;
  {
    app::AnalyticsStore s(app::AnalyticsStore::FileIn(dir.path()));
    s.append("umeng", "Admob-Interstitial", "reporter,unity|ad-id," + kHostile + "|event-name,onAdShow");
    s.append("umeng", "ADSHOW_" + kHostile + "_show", "reporter,unity");
  }
  app::EventsOptions o;
  std::ostringstream out, err;
  ASSERT_EQ(app::RunEventsCommand(dir.path(), o, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("ad-id," + kShown), std::string::npos) << out.str();
  ExpectInert(out.str());

  app::EventsReportOptions r;
  std::ostringstream report, reportErr;
  ASSERT_EQ(app::RunEventsReport(dir.path(), assets.path(), r, report, reportErr), 0) << reportErr.str();
  ExpectInert(report.str());
}

}  // namespace
