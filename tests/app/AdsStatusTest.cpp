// `mirrorshot ads status` after a headless run: the mediation report of that run, read back from
// the data folder; before any run, a hint and exit 1.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/app/MirrorshotExe.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"

namespace {

using testsupport::RunProgram;
using testsupport::TempDir;

std::map<std::string, std::optional<std::string>> Headless() {
  return {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};
}

TEST(AdsStatus, ShowsTheMediationOfTheLastHeadlessRun) {
  TempDir data;
  auto before = RunProgram(kExe, {"ads", "status", "--data-dir", data.path().string()}, Headless());
  EXPECT_EQ(before.exitCode, 1);
  EXPECT_NE(before.err.find("run a game first"), std::string::npos) << before.err;

  auto play = RunProgram(kExe,
                         {"play", "--headless", "--autoplay", "--levels", "1", "--ad-fill", "1", "--seed",
                          "5", "--data-dir", data.path().string()},
                         Headless());
  ASSERT_EQ(play.exitCode, 0) << play.out << play.err;
  EXPECT_NE(play.out.find("\nautoplay: 1 board won, ads shown "), std::string::npos) << play.out;
  auto status = RunProgram(kExe, {"ads", "status", "--data-dir", data.path().string()}, Headless());
  ASSERT_EQ(status.exitCode, 0) << status.err;
  for (const char* text :
       {"placement levelend_it: Interstitial, play model Priority",
        "  pacing: lowest level 2, level interval 2",
        "  [0] Admob ca-app-pub-3940256099942544/1033173712 loaded", "  [2] Unity video loaded",
        "placement banner_position: Banner", "  [0] TopOn b5bacaccb61c29 showing",
        "placement gethint_rv: RewardVideo, play model Rotate",
        "  Unity: requests 2/2, fills 2/2, shows 0/0, clicks 0/0, failures 0/0, fill rate 100%"})
    EXPECT_NE(status.out.find(text), std::string::npos) << text << "\n" << status.out;

  // The same content as JSON, and the run's three records agree.
  auto json = RunProgram(kExe, {"ads", "status", "--json", "--data-dir", data.path().string()}, Headless());
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["placements"][0]["name"], "levelend_it");
  EXPECT_EQ(doc["networks"]["Unity"]["network"]["fills"], 2);
  EXPECT_EQ(doc["generated_utc"].get<std::string>().size(), 19u);
  auto check = RunProgram(kExe, {"ads", "status", "--check", "--data-dir", data.path().string()}, Headless());
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("all networks agree"), std::string::npos) << check.out;
}

// With failures of every kind the network reports (and Unity's silent no-fill), the run's events,
// its report and the networks' counters still agree.
TEST(AdsStatus, CheckAgreesAtALowFillAndFindsATamperedReport) {
  TempDir data;
  auto play = RunProgram(kExe,
                         {"play", "--headless", "--autoplay", "--levels", "8", "--ad-fill", "0.3", "--seed",
                          "3", "--data-dir", data.path().string()},
                         Headless());
  ASSERT_EQ(play.exitCode, 0) << play.err;
  auto check = RunProgram(kExe, {"ads", "status", "--check", "--data-dir", data.path().string()}, Headless());
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("Admob    events"), std::string::npos) << check.out;

  // One number changed in the saved report: the check names the network and fails.
  const auto file = data.path() / "ads-status.json";
  std::ifstream in(file);
  auto doc = nlohmann::json::parse(in);
  in.close();
  doc["networks"]["TopOn"]["sdk"]["failures"] = doc["networks"]["TopOn"]["sdk"]["failures"].get<int>() + 1;
  std::ofstream(file) << doc.dump();
  auto bad = RunProgram(kExe, {"ads", "status", "--check", "--data-dir", data.path().string()}, Headless());
  EXPECT_EQ(bad.exitCode, 1) << bad.out;
  EXPECT_NE(bad.out.find("DISAGREE"), std::string::npos) << bad.out;
}

// A shipped scenario by name: Unity never fills (no failure report, just never ready), the
// records still agree; a scenario that is not one is a usage error naming the member.
TEST(AdsStatus, AShippedScenarioShapesTheNetworksAndABadOneIsAUsageError) {
  TempDir data;
  auto play = RunProgram(kExe,
                         {"play", "--headless", "--autoplay", "--levels", "4", "--seed", "2", "--ad-scenario",
                          "unity-never-fills", "--data-dir", data.path().string()},
                         Headless());
  ASSERT_EQ(play.exitCode, 0) << play.err;
  EXPECT_EQ(play.err, "") << "a network without fill is no error";
  auto json = RunProgram(kExe, {"ads", "status", "--json", "--data-dir", data.path().string()}, Headless());
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_GT(doc["networks"]["Unity"]["network"]["requests"].get<int>(), 0);
  EXPECT_EQ(doc["networks"]["Unity"]["network"]["fills"], 0);
  EXPECT_EQ(doc["networks"]["Admob"]["network"]["failures"], 0);
  auto check = RunProgram(kExe, {"ads", "status", "--check", "--data-dir", data.path().string()}, Headless());
  EXPECT_EQ(check.exitCode, 0) << check.out;

  const auto bad = data.path() / "bad.json";
  std::ofstream(bad) << R"({"networks":{"Unity":{"fill":2}}})";
  auto refused = RunProgram(kExe,
                            {"play", "--headless", "--autoplay", "--levels", "1", "--ad-scenario",
                             bad.string(), "--data-dir", data.path().string()},
                            Headless());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("$.networks.Unity.fill"), std::string::npos) << refused.err;
}

// `ads explain` reads the player's folder (stored level and countdown), not the scratch store of a
// read-only command: after two boards at lowest level 2 nothing was shown yet.
TEST(AdsExplain, ThePacingOfTheShippedDocumentFromThePlayersLevel) {
  TempDir data;
  auto fresh = RunProgram(kExe, {"ads", "explain", "--data-dir", data.path().string()}, Headless());
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_NE(fresh.out.find("lowest level 2, level interval 2, cooling 90 s; stored countdown not started"),
            std::string::npos)
      << fresh.out;
  EXPECT_NE(fresh.out.find("0      -          below the lowest level"), std::string::npos) << fresh.out;
  EXPECT_NE(fresh.out.find("4 of the next 10 level ends would show the interstitial"), std::string::npos)
      << fresh.out;
  auto play = RunProgram(kExe,
                         {"play", "--headless", "--autoplay", "--levels", "3", "--ad-fill", "1", "--data-dir",
                          data.path().string()},
                         Headless());
  ASSERT_EQ(play.exitCode, 0) << play.err;
  auto after =
      RunProgram(kExe, {"ads", "explain", "--levels", "2", "--data-dir", data.path().string()}, Headless());
  EXPECT_NE(after.out.find("stored countdown 2"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("\n3      2          counting down"), std::string::npos) << after.out;
}

// The events of a seeded headless run (names and parameters, without their times), as a user
// would compare two runs.
std::string SeededRunEvents(unsigned seed) {
  TempDir data;
  auto play = RunProgram(kExe,
                         {"play", "--headless", "--autoplay", "--levels", "6", "--ad-fill", "0.5", "--seed",
                          std::to_string(seed), "--data-dir", data.path().string()},
                         Headless());
  EXPECT_EQ(play.exitCode, 0) << play.err;
  auto events = RunProgram(kExe, {"events", "--data-dir", data.path().string()}, Headless());
  std::string out;
  std::istringstream lines(events.out);
  for (std::string line; std::getline(lines, line);) {
    // id, time, launch, vendor, name, parameters: keep the name and the parameters.
    size_t tab = 0;
    for (int i = 0; i < 4 && tab != std::string::npos; ++i)
      tab = line.find('\t', tab + 1);
    if (tab != std::string::npos)
      out += line.substr(tab + 1) + "\n";
  }
  return out;
}

TEST(SeededRun, SameSeedSameEventsInTheSameOrderAnotherSeedOthers) {
  const std::string first = SeededRunEvents(11);
  EXPECT_NE(first.find("event-name,onAdFailed"), std::string::npos) << "half the loads fail at fill 0.5";
  EXPECT_EQ(SeededRunEvents(11), first);
  EXPECT_NE(SeededRunEvents(12), first);
}

}  // namespace
