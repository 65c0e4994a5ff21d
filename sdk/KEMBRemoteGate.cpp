// KEMBRemoteGate: the check of arriving documents and the stored / previous copies.
#include "sdk/KEMBRemoteGate.h"

#include "sdk/KEMBUtil.h"

namespace Kemb {

namespace {
// Keeps one process-wide gate state and moves configuration texts between two preference keys. An
// arriving document goes through admit, which records it and answers whether it may be used. The
// caller then has to call store itself, and store looks at neither the findings nor the dry run.
// rollback swaps the two stored copies.
struct GateState {
  std::vector<KEMBRequiredPlacement> required;
  bool dryRun = false;
  std::vector<KEMBRemoteGate::Arrival> arrivals;
};

GateState& gate() {
  static GateState state;
  return state;
}

const char* tagOf(KEMBConfigKind kind) {
  return kind == KEMBConfigKind::Advert ? "AdvertManager" : "KEMBManager adver";
}
}  // namespace

void KEMBRemoteGate::setRequiredPlacements(std::vector<KEMBRequiredPlacement> placements) {
  gate().required = std::move(placements);
}

void KEMBRemoteGate::setDryRun(bool on) {
  gate().dryRun = on;
}

bool KEMBRemoteGate::dryRun() {
  return gate().dryRun;
}

bool KEMBRemoteGate::admit(KEMBConfigKind kind, const std::string& text) {
  Arrival a{kind, text, KEMBConfigSchema::checkText(kind, text, gate().required), false};
  a.refused = !KEMBConfigSchema::appliesCompletely(a.findings);
  // Copied out because a is moved into the arrivals before the log line and the return value need
  // the flag.
  const bool refused = a.refused;
  std::string first;
  size_t errors = 0;
  for (const auto& f : a.findings)
    if (f.severity == KEMBConfigFinding::Severity::Error && errors++ == 0)
      first = f.path + ": " + f.message;
  gate().arrivals.push_back(std::move(a));
  if (refused)
    KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, tagOf(kind),
                      "get remote config refused (" + std::to_string(errors) +
                          (errors == 1 ? " error" : " errors") + ", first " + first +
                          "): not applied, the stored copy stays");
  // Tested after the refusal line, so a refused document logs both lines in a dry run, and one
  // without errors still gets false.
  if (gate().dryRun) {
    KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, tagOf(kind), "get remote config dry run: not applied");
    return false;
  }
  return !refused;
}

const std::vector<KEMBRemoteGate::Arrival>& KEMBRemoteGate::arrivals() {
  return gate().arrivals;
}

void KEMBRemoteGate::clear() {
  gate().arrivals.clear();
}

void KEMBRemoteGate::store(const std::string& key, const std::string& text) {
  const std::optional<std::string> before = KEMBUtil::getPreferenceString(key);
  // Storing the same text again must leave the previous copy alone, or both copies would be equal
  // and a rollback would change nothing.
  if (before && !before->empty() && *before != text)
    KEMBUtil::setPreferenceString(previousKey(key), *before);
  KEMBUtil::setPreferenceString(key, text);
}

bool KEMBRemoteGate::rollback(const std::string& key) {
  const std::optional<std::string> previous = KEMBUtil::getPreferenceString(previousKey(key));
  if (KEMBUtil::isNullorEmptyString(previous))
    return false;
  const std::optional<std::string> stored = KEMBUtil::getPreferenceString(key);
  KEMBUtil::setPreferenceString(key, *previous);
  // With no stored text to swap back, the previous key is removed; otherwise a second rollback
  // undoes the first.
  if (KEMBUtil::isNullorEmptyString(stored))
    KEMBUtil::delPreference(previousKey(key));
  else
    KEMBUtil::setPreferenceString(previousKey(key), *stored);
  return true;
}

}  // namespace Kemb
