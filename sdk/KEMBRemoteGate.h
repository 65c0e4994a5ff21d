// KEMBRemoteGate: what the remote configuration update lets through. Every document that arrives
// is checked with the configuration rules (KEMBConfigSchema, with the placements the game shows);
// one with an error is refused: nothing of it is applied, stored or told to the host, so the
// stored copy stays the last one known good. A document that is stored keeps the copy it replaces
// as the previous one ("<key>_previous"), which a rollback brings back. In a dry run documents are
// checked and kept for the caller to look at, never applied or stored.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/KEMBConfigSchema.h"

namespace Kemb {

class KEMBRemoteGate {
 public:
  // A document that reached the gate.
  struct Arrival {
    KEMBConfigKind kind;
    std::string text;
    std::vector<KEMBConfigFinding> findings;
    bool refused = false;  // it had an error
  };

  // The placements the game shows, held against every ad document (none by default).
  static void setRequiredPlacements(std::vector<KEMBRequiredPlacement> placements);
  // Dry run: documents are checked and kept, none is applied or stored.
  static void setDryRun(bool on);
  static bool dryRun();

  // Checks a document that arrived; true when the update may apply and store it. A refusal is an
  // error line naming the first error; a dry run is a debug line.
  static bool admit(KEMBConfigKind kind, const std::string& text);
  // What reached the gate since the last clear, in order.
  static const std::vector<Arrival>& arrivals();
  static void clear();

  // Stores `text` under the preference `key`, the copy it replaces (if any and different) under
  // previousKey(key).
  static void store(const std::string& key, const std::string& text);
  static std::string previousKey(const std::string& key) { return key + "_previous"; }
  // Swaps the stored copy under `key` with the previous one; false when there is no previous one.
  static bool rollback(const std::string& key);
};

}  // namespace Kemb
