// The summary of recorded analytics events a studio reads at a glance: the level funnel (players
// entering and winning each board, entries, wins, median time to win), ad requests, fills and
// shows per placement and network, and the level-end interstitials per board. Printed as text,
// or written as one self-contained HTML page with inline SVG charts (no script, no network).
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/host/AnalyticsStore.h"

namespace app {

// What the events alone do not say: board names by play order, and which placement an ad unit
// belongs to (from an ad configuration document).
struct ReportContext {
  std::vector<std::string> boards;  // file names in play order; level N plays boards[N % size]
  // (ad source, unit id) -> placement names holding that unit.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> placements;

  // Reads the placements of an ad configuration text (adcfg.json); false with `error` when it
  // is not one.
  bool addAdConfig(const std::string& text, const std::string& source, std::string* error);
  // The placement label of a unit: its placement, "a / b" when several hold it, "(unknown)".
  std::string placementOf(const std::string& source, const std::string& unitId) const;
};

struct LevelRow {
  int64_t level = 0;  // the game's 0-based level number
  std::string board;  // file name, or empty when unknown
  int playersEntered = 0;
  int playersWon = 0;
  int entries = 0;
  int wins = 0;
  int losses = 0;
  std::optional<double> medianWinMs;  // median "game_duration" of the wins
  int adArrivals = 0;                 // level ends that reached the level-end ad ("iner_arrive")
  int adShown = 0;                    // ... at which it was shown ("iner_trigger")
  int adNotReady = 0;                 // ... due but not loaded, so a load was started instead
};

struct AdRow {
  std::string placement;
  std::string network;  // ad source: "Admob", "TopOn", "Unity"
  std::string type;     // "Interstitial", "Banner", "RewardVideo", ...
  int requests = 0;
  int fills = 0;  // "onAdReady"
  int shows = 0;  // "onAdShow"
  int clicks = 0;
  int failures = 0;  // "onAdFailed"
  int rewards = 0;
};

struct EventsReport {
  int sources = 0;  // stores read; each counts as one player
  int launches = 0;
  size_t events = 0;
  std::optional<int64_t> firstMs, lastMs;
  std::vector<LevelRow> levels;  // by level number
  std::vector<AdRow> ads;        // by placement, network, type

  // Builds the report from the events of each store (one vector per player).
  static EventsReport Build(const std::vector<std::vector<AnalyticsEvent>>& perSource,
                            const ReportContext& ctx);
  // Plain text, fixed-width columns.
  void writeText(std::ostream& out) const;
  // One self-contained HTML page; `title` heads it.
  void writeHtml(std::ostream& out, const std::string& title) const;
};

}  // namespace app
