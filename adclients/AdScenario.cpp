// Reading a scenario of the simulated networks, and the rule in force at a time.
#include "adclients/AdScenario.h"

#include <algorithm>
#include <cmath>

#include "engine/JsonReader.h"

namespace engine::adclients {

namespace {

using nlohmann::json;

// Reads a scenario from JSON text and works out which rule holds for a network at a given time.
// Parse checks the document from the top down through ReadNetworks and ReadRule, and the first
// mistake ends it with a message that names the path. The top-level networks become the first
// phase and the listed phases follow in time order. ruleAt relies on that order when it lays the
// phases over each other.
const char* const kNetworks[] = {"Admob", "TopOn", "Unity"};

// Fills the rule while it checks, so after a false return the rule may be half set; Parse then
// drops the whole scenario. Keys left out leave their fields untouched.
bool ReadRule(const json& j, const std::string& path, AdNetworkRule* rule, std::string* error) {
  if (!j.is_object()) {
    *error = path + ": expected an object";
    return false;
  }
  for (const auto& [key, value] : j.items()) {
    const std::string at = path + "." + key;
    if (key == "fill") {
      // The type is tested first because get<double>() throws on a value such as a string. Both
      // ends of the range are allowed.
      if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
          value.get<double>() > 1) {
        *error = at + ": expected a fill rate from 0 to 1";
        return false;
      }
      rule->fill = value.get<double>();
    } else if (key == "latency_seconds") {
      if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
          value.get<double>() > 86400) {
        *error = at + ": expected seconds from 0 to 86400";
        return false;
      }
      rule->latencySeconds = value.get<double>();
    } else if (key == "failures") {
      if (!value.is_array()) {
        *error = at + ": expected a list of failure kinds";
        return false;
      }
      std::vector<AdFailure> kinds;
      for (const json& k : value) {
        // An entry that is not a string ends in the same error as an unknown name. Unlike
        // ParseAdFailureList, which skips unknown names, a scenario is refused.
        const auto kind = k.is_string() ? ParseAdFailure(k.get<std::string>()) : std::nullopt;
        if (!kind) {
          *error = at + ": unknown failure kind " + engine::JsonReader::Summary(k, 40) +
                   " (no_fill, network_error, timeout, invalid_unit_id, not_initialized)";
          return false;
        }
        kinds.push_back(*kind);
      }
      // An empty list is stored too, and in Merge it replaces the list of an earlier phase.
      rule->failures = kinds;
    } else {
      *error = at + ": unknown key (fill, latency_seconds, failures)";
      return false;
    }
  }
  return true;
}

bool ReadNetworks(const json& j, const std::string& path, std::map<std::string, AdNetworkRule>* out,
                  std::string* error) {
  if (!j.is_object()) {
    *error = path + ": expected an object of networks";
    return false;
  }
  for (const auto& [name, value] : j.items()) {
    // Names must match exactly: "admob" is refused, since ruleAt looks rules up by the same
    // spelling.
    if (std::find(std::begin(kNetworks), std::end(kNetworks), name) == std::end(kNetworks)) {
      *error = path + "." + name + ": unknown network (Admob, TopOn, Unity)";
      return false;
    }
    // Indexing creates the entry, so a network given as an empty object gets a rule that sets
    // nothing.
    if (!ReadRule(value, path + "." + name, &(*out)[name], error))
      return false;
  }
  return true;
}

// Works field by field: what the later rule sets wins, and what it leaves out keeps the value from
// before.
void Merge(AdNetworkRule& into, const AdNetworkRule& rule) {
  if (rule.fill)
    into.fill = rule.fill;
  if (rule.latencySeconds)
    into.latencySeconds = rule.latencySeconds;
  if (rule.failures)
    into.failures = rule.failures;
}

}  // namespace

std::optional<AdScenario> AdScenario::Parse(const std::string& text, std::string* error) {
  json doc;
  // The reader reports malformed text by throwing; here that becomes the error text and an empty
  // result.
  try {
    doc = engine::JsonReader::Parse(text, "scenario");
  } catch (const std::exception& e) {
    *error = e.what();
    return std::nullopt;
  }
  if (!doc.is_object()) {
    *error = "$: expected a JSON object";
    return std::nullopt;
  }
  AdScenario s;
  // Added before the keys are read, so phases[0] exists for the top-level networks wherever that
  // key stands, and also when it is absent.
  s.phases.push_back({});
  for (const auto& [key, value] : doc.items()) {
    if (key == "description") {
      if (!value.is_string()) {
        *error = "$.description: expected a text";
        return std::nullopt;
      }
      s.description = value.get<std::string>();
    } else if (key == "networks") {
      if (!ReadNetworks(value, "$.networks", &s.phases[0].networks, error))
        return std::nullopt;
    } else if (key == "phases") {
      if (!value.is_array()) {
        *error = "$.phases: expected a list";
        return std::nullopt;
      }
      // Starting at 0 refuses negative times. Times of 0, 30, 30 pass; 30, 10 fails at
      // $.phases[1].
      double last = 0;
      for (size_t i = 0; i < value.size(); ++i) {
        const json& p = value[i];
        const std::string path = "$.phases[" + std::to_string(i) + "]";
        Phase phase;
        const auto after = p.is_object() ? p.find("after_seconds") : p.end();
        // The order of the tests matters: the iterator is read only once the phase is known to be
        // an object that has the key.
        if (!p.is_object() || after == p.end() || !after->is_number() ||
            !std::isfinite(after->get<double>()) || after->get<double>() < last) {
          *error = path + ".after_seconds: expected seconds, no earlier than the phase before";
          return std::nullopt;
        }
        phase.afterSeconds = last = after->get<double>();
        for (const auto& [pk, pv] : p.items()) {
          // Already read above; skipped so that it is not reported as unknown.
          if (pk == "after_seconds")
            continue;
          if (pk != "networks") {
            *error = path + "." + pk + ": unknown key (after_seconds, networks)";
            return std::nullopt;
          }
          if (!ReadNetworks(pv, path + ".networks", &phase.networks, error))
            return std::nullopt;
        }
        // Entry i of the JSON list ends up at phases[i + 1], behind the top-level one.
        s.phases.push_back(std::move(phase));
      }
    } else {
      *error = "$." + key + ": unknown key (description, networks, phases)";
      return std::nullopt;
    }
  }
  return s;
}

AdNetworkRule AdScenario::ruleAt(const std::string& network, double seconds) const {
  AdNetworkRule out;
  for (const Phase& p : phases) {
    // Stopping here is right only because Parse keeps the times ascending. A phase that starts
    // exactly at the given second is already in force.
    if (p.afterSeconds > seconds)
      break;
    // Say the top-level networks give Admob a fill of 0.9 and a phase at 60 gives it a latency of
    // 5. At 59 the result has the fill alone, at 60 it has both. A phase that does not name the
    // network changes nothing.
    if (auto it = p.networks.find(network); it != p.networks.end())
      Merge(out, it->second);
  }
  return out;
}

}  // namespace engine::adclients
