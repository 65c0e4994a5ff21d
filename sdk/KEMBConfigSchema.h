// KEMBConfigSchema: the rules of the two configuration documents, kept once. The game-box document
// (gbcfg.json) and the ad document (adcfg.json): their known keys, the types and defaults of their
// values, the networks, placement types and play models by name, and the TopOn "<app id>|<app
// key>" rule. The SDK applies the documents with these rules (KEMBManager::readGbConfig,
// AdvertManager::libInitByJConfig) and `config check` reports with them: every fault with its JSON
// path (errors where the SDK refuses a document or stops applying it), a warning for every unknown
// key naming the nearest known one, and warnings where a value is ignored or falls back to a default.
// Beyond what applying needs, it knows the shapes of the networks' ids (TopOn "<id>|<key>", AdMob
// app ids with "~" and unit ids with "/", non-empty ids), refuses ids and names that hold control
// characters or the event separators "|" and ",", and, given the placements a game shows, reports
// a missing or disabled one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Kemb {

enum class KEMBConfigKind { GameBox, Advert };

// One finding of a check. An error means the SDK would refuse the document or stop applying it; a
// warning means it applies, but something in it is skipped, ignored or read as a default.
struct KEMBConfigFinding {
  enum class Severity { Error, Warning };
  Severity severity;
  std::string path;  // JSON path of the value at fault, e.g. $.placeList[1].adList[0].loadSecond
  std::string message;
};

// A placement the game shows: the checker reports a document without it (or with it switched off,
// of another type or without an ad entry) as an error naming `usedBy`, the place that needs it.
struct KEMBRequiredPlacement {
  std::string name;
  std::string type;  // "Interstitial", "RewardVideo", "Banner", ...
  std::string usedBy;
};

class KEMBConfigSchema {
 public:
  // Keys of the game-box document besides the "advertparam..." pacing keys.
  static const std::vector<std::string>& gameBoxKeys();
  // The suffixes of "advertparam_<placement>_<suffix>".
  static const std::vector<std::string>& advertParamSuffixes();
  // Keys of the ad document: top level, vendor, placement and ad entry.
  static const std::vector<std::string>& adDocumentKeys();
  static const std::vector<std::string>& vendorKeys();
  static const std::vector<std::string>& placementKeys();
  static const std::vector<std::string>& adEntryKeys();

  // Placement types by name ("Splash" 1 ... "FullVideo" 6); any other text and none read as 1.
  static const std::vector<std::pair<std::string, int32_t>>& placementTypes();
  static int32_t placementType(const std::optional<std::string>& name);
  // Play models by name ("Priority" 0, "Rotate" 1, "Random" 2); any other text and none read as 0.
  static const std::vector<std::pair<std::string, int32_t>>& playModels();
  static int32_t playModel(const std::optional<std::string>& name);
  // The networks that have controllers ("Admob", "TopOn", "Unity").
  static const std::vector<std::string>& networks();
  // Sources known only to the permission lists ("vivo", "GDT", "TT").
  static const std::vector<std::string>& recordedOnlySources();
  // Values of "bannerPosition"; anything else reads as the first (bottom centre).
  static const std::vector<std::string>& bannerPositions();

  // A started TopOn vendor's "appid": app id and app key joined by "|" (further parts ignored);
  // none when there is no "|".
  struct TopOnAppId {
    std::string appId;
    std::string appKey;
  };
  static std::optional<TopOnAppId> splitTopOnAppId(const std::optional<std::string>& appid);

  // JSON paths as the findings write them: `path` + ".key" (or ["key"] when it is no identifier),
  // `path` + "[i]".
  static std::string childPath(const std::string& path, const std::string& key);
  static std::string indexPath(const std::string& path, size_t index);

  // Edits (insert, delete, change a letter) from one key to the other, letter case ignored.
  static size_t editDistance(std::string_view a, std::string_view b);
  // The known key nearest to `key` by editDistance (a key differing only in case is at 0); none
  // when `known` is empty.
  static std::optional<std::string> nearestKey(std::string_view key, const std::vector<std::string>& known);
  // The note on an unknown key: "did you mean \"x\"?" (with "keys are case-sensitive" when only
  // the case differs) when a known key is near, else "the nearest known key is \"x\"" (empty
  // when nothing is known).
  static std::string unknownKeyNote(std::string_view key, const std::vector<std::string>& known);

  // Why an id or a name cannot go into the SDK's event parameters and log lines: it holds a
  // control character (C0, DEL, C1, or a bidirectional control) or one of the event separators
  // "|" and ","; none when it is fine. `allowBars` "|" are allowed (TopOn's app id has one).
  static std::optional<std::string> unsafeText(std::string_view text, int allowBars = 0);
  // The control-character half of unsafeText alone.
  static std::optional<std::string> controlCharacterIn(std::string_view text);

  // Every finding of one parsed document, in document order; for an ad document, then the
  // placements of `required` that it lacks.
  static std::vector<KEMBConfigFinding> check(KEMBConfigKind kind, const nlohmann::json& doc,
                                              const std::vector<KEMBRequiredPlacement>& required = {});
  // Parses `text` through the bounded JSON reader first (a document that does not parse, or is
  // not an object, is one error at "$").
  static std::vector<KEMBConfigFinding> checkText(KEMBConfigKind kind, const std::string& text,
                                                  const std::vector<KEMBRequiredPlacement>& required = {});
  // True when no finding is an error: the document applies completely.
  static bool appliesCompletely(const std::vector<KEMBConfigFinding>& findings);
};

}  // namespace Kemb
