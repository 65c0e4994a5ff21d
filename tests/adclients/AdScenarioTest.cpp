// Scenarios of the simulated networks: what a scenario file may say (and the member named when it
// is wrong), the rule in force as phases begin, and loads drawn by the rule of their time.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "adclients/AdScenario.h"
#include "adclients/AdSimulator.h"
#include "tests/support/Printers.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace engine::adclients;

// Checks scenarios from their text to their effect on a load. Faulty texts must be refused with an
// error that begins with the path of the member at fault. A valid text yields rules that are asked
// for by network and second, where later phases are laid over earlier ones and a missing value
// leaves the simulator's settings in force. One test then puts a scenario into those settings and
// moves the frame clock across a phase.
struct BadScenario {
  const char* text;
  const char* error;  // the start of the error
};

void PrintTo(const BadScenario& c, std::ostream* os) {
  *os << c.error;
}

class BadScenarios : public ::testing::TestWithParam<BadScenario> {};

TEST_P(BadScenarios, NameTheMemberAtFault) {
  std::string error;
  EXPECT_FALSE(AdScenario::Parse(GetParam().text, &error));
  // A prefix test, so a row may give just the path and leave the wording after it free.
  EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

// Phases have to be in order of time: 30 after 60 is reported at index 1, the later entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenarios,
    ::testing::Values(
        BadScenario{R"([])", "$: expected a JSON object"},
        BadScenario{R"({"networks":{"Unty":{}}})", "$.networks.Unty: unknown network"},
        BadScenario{R"({"networks":{"Unity":{"fill":1.5}}})", "$.networks.Unity.fill: expected"},
        BadScenario{R"({"networks":{"Admob":{"latency_seconds":-1}}})", "$.networks.Admob.latency_seconds"},
        BadScenario{R"({"networks":{"TopOn":{"failures":["nofill"]}}})",
                    "$.networks.TopOn.failures: unknown failure kind \"nofill\""},
        BadScenario{R"({"networks":{"TopOn":{"fil":1}}})", "$.networks.TopOn.fil: unknown key"},
        BadScenario{R"({"phases":[{"after_seconds":60},{"after_seconds":30}]})", "$.phases[1].after_seconds"},
        BadScenario{R"({"phase":[]})", "$.phase: unknown key"}),
    testsupport::PrintedName());

TEST(AdScenario, PhasesChangeTheRuleFromTheirTimeOn) {
  std::string error;
  const auto s = AdScenario::Parse(R"({"networks":{"Admob":{"fill":0.9,"latency_seconds":1}},
      "phases":[{"after_seconds":100,"networks":{"Admob":{"fill":0}}},
                {"after_seconds":200,"networks":{"Admob":{"failures":["timeout"]},"Unity":{"fill":0.5}}}]})",
                                   &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->ruleAt("Admob", 99).fill, 0.9);
  // A phase holds from its own second on: 99 still gives 0.9, 100 already gives 0.
  EXPECT_EQ(s->ruleAt("Admob", 100).fill, 0.0);
  EXPECT_EQ(s->ruleAt("Admob", 150).latencySeconds, 1.0) << "what a phase does not name stays";
  EXPECT_EQ(s->ruleAt("Admob", 250).failures, std::vector<AdFailure>{AdFailure::Timeout});
  // The optional is empty here, which differs from a fill of 0: no rule has been given yet.
  EXPECT_FALSE(s->ruleAt("Unity", 150).fill);
  EXPECT_EQ(s->ruleAt("Unity", 250).fill, 0.5);
  EXPECT_FALSE(s->ruleAt("TopOn", 250).fill) << "a network never named keeps the settings";
}

TEST(AdScenario, LoadsAreDrawnByTheRuleOfTheirTime) {
  testsupport::TestPlatform platform;
  AdSimSettings settings;
  std::string error;
  settings.fillRate = 1;
  settings.scenario = AdScenario::Parse(
      R"({"networks":{"Unity":{"fill":0}},"phases":[{"after_seconds":10,"networks":{"Unity":{"fill":1}}}]})",
      &error);
  AdSimulator::configure(settings);
  AdSimulator::instance().reset();
  AdSimulator::instance().setFrameTime(0);
  EXPECT_FALSE(AdSimulator::instance().decideLoad("Unity", "video", true).filled);
  EXPECT_TRUE(AdSimulator::instance().decideLoad("Admob", "unit", true).filled) << "not named: the settings";
  // Exactly the phase's start, so the fill of 1 replaces the 0 under which the first Unity load
  // failed.
  AdSimulator::instance().setFrameTime(10);
  EXPECT_TRUE(AdSimulator::instance().decideLoad("Unity", "video", true).filled);
  // The simulator is shared by the whole process and no scope restores it here, so the clock and
  // the settings are put back for the tests that follow.
  AdSimulator::instance().useRealTime();
  AdSimulator::configure(AdSimSettings{});
}

TEST(AdScenario, TheShippedScenariosRead) {
  // The names are listed by hand; a new scenario file is checked once it is added here.
  for (const char* name : {"all-fill", "unity-never-fills", "slow-network", "flaky"}) {
    std::ifstream in(testsupport::SourceAssetsDir() / "scenarios" / (std::string(name) + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const auto s = AdScenario::Parse(text.str(), &error);
    ASSERT_TRUE(s) << name << ": " << error;
    // Parse accepts a text without a description, as the phases test shows, so this is a demand on
    // the shipped files alone.
    EXPECT_FALSE(s->description.empty()) << name;
  }
}

}  // namespace
