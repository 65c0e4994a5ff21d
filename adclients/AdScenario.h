// A scenario for the simulated networks (`play --ad-scenario FILE`): per network a fill rate, a
// latency and the failure kinds drawn for an unfilled load, optionally changing over the run. JSON:
//   {"description": "...",
//    "networks": {"Unity": {"fill": 0, "latency_seconds": 0.4, "failures": ["no_fill"]}},
//    "phases": [{"after_seconds": 300, "networks": {"Admob": {"fill": 0.2}}}]}
// "networks" holds from the start; each phase from its time on (seconds of the run), over what
// came before it; a network or a value not named keeps the settings' own.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adclients/AdFailure.h"

namespace engine::adclients {

// What a scenario says about one network; an absent value keeps the one before.
struct AdNetworkRule {
  std::optional<double> fill;
  std::optional<double> latencySeconds;
  std::optional<std::vector<AdFailure>> failures;
};

struct AdScenario {
  struct Phase {
    double afterSeconds = 0;
    std::map<std::string, AdNetworkRule> networks;
  };
  std::string description;
  std::vector<Phase> phases;  // the first from 0 s, then by time

  // Reads a scenario; none with `error` (the member at fault and why) when it is not one.
  static std::optional<AdScenario> Parse(const std::string& text, std::string* error);
  // The rule of `network` at `seconds` into the run: every phase begun by then, in order.
  AdNetworkRule ruleAt(const std::string& network, double seconds) const;
};

}  // namespace engine::adclients
