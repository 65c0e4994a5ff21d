// The summary of recorded analytics events a studio reads at a glance: the funnel per board
// (players entering and winning each board, their share of all players and the drop-off from the
// board before, entries, wins, median time to win), ad requests, fills and shows per placement
// and network, the level-end interstitials per board, D1 and D7 retention, launches and median
// session length per day, the upload queue, and an estimated ad revenue from --ecpm values. Printed as text,
// or written as one self-contained HTML page with inline SVG charts (no script, no network).
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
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
  struct Placement {
    std::string type;   // "Interstitial", "RewardVideo", ...
    bool shown = true;  // its "show" switch: a placement switched off loads nothing
  };
  std::map<std::string, Placement> placementInfo;

  // Reads the placements of an ad configuration text (adcfg.json); false with `error` when it
  // is not one.
  bool addAdConfig(const std::string& text, const std::string& source, std::string* error);
  // The placement of an ad event of `adType` for a unit. Where several placements hold the unit,
  // the one of the event's ad type that is switched on; when that still leaves several, the label
  // says so ("a / b (shared unit)"); "(unknown)" for a unit no placement holds. An event that
  // names its placement (`named`) belongs to it.
  std::string placementOf(const std::string& source, const std::string& unitId,
                          const std::string& adType = "", const std::string& named = "") const;
};

// One board of the funnel. Levels count on past the last board (the 61st level of 60 boards is
// board 0 again), so the rows are per board: every level that plays it adds to its row.
struct LevelRow {
  int64_t level = 0;  // the board's 0-based place in play order (the level number when boards are unknown)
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

// Launches (sessions) that started on one UTC day.
struct DayRow {
  int64_t day = 0;  // days since 1970-01-01 (UTC)
  int launches = 0;
  int players = 0;                        // players with an event that day
  std::optional<double> medianSessionMs;  // median time from a launch's first event to its last
};

// Players that came back on the day after their first day (D1) or seven days after (D7), among
// those whose day N lies within the events read (eligible).
struct Retention {
  int players = 0;
  int d1Eligible = 0, d1Returned = 0;
  int d7Eligible = 0, d7Returned = 0;
};

// The estimated revenue of the shows of one placement from --ecpm NETWORK=VALUE (value per
// thousand shows); networks without a value count nothing.
struct RevenueRow {
  std::string placement;
  int shows = 0;
  double revenue = 0;
};

struct EventsReport {
  int sources = 0;  // stores read (or installs in the collector); each counts as one player
  int launches = 0;
  size_t events = 0;
  std::optional<int64_t> firstMs, lastMs;
  std::vector<LevelRow> levels;  // by board
  std::vector<AdRow> ads;        // by placement, network, type
  std::vector<DayRow> days;      // by day
  Retention retention;
  int playerDays = 0;                  // (player, day) pairs with an event: the sum of daily players
  std::map<std::string, double> ecpm;  // network -> value per thousand shows
  std::vector<RevenueRow> revenue;     // by placement, when ecpm is set
  // The upload queues of the stores read (none for the collector's report).
  std::optional<UploadCounts> upload;
  std::string uploadNote;  // shown instead when upload is none

  // Builds the report from the events of each store (one vector per player).
  static EventsReport Build(const std::vector<std::vector<AnalyticsEvent>>& perSource,
                            const ReportContext& ctx);
  // Fills `revenue` from `ads` and `ecpm`.
  void estimateRevenue();
  double totalRevenue() const;
  // Plain text, fixed-width columns. The upload queue comes last.
  void writeText(std::ostream& out) const;
  // The cells of the text and the page.
  static const std::vector<std::string>& FunnelHead();
  std::vector<std::vector<std::string>> funnelRows() const;
  std::vector<std::vector<std::string>> dayRows() const;
  std::vector<std::vector<std::string>> revenueRows() const;
  std::vector<std::string> retentionLines() const;
  std::vector<std::string> uploadLines() const;
  // One self-contained HTML page; `title` heads it.
  void writeHtml(std::ostream& out, const std::string& title) const;
};

// Builds the report one event at a time, keeping per player only what the report needs (no
// copy of the events): beginSource() before each player's events, add() each in store order.
class EventsReportBuilder {
 public:
  explicit EventsReportBuilder(const ReportContext& ctx);
  ~EventsReportBuilder();
  EventsReportBuilder(const EventsReportBuilder&) = delete;
  EventsReportBuilder& operator=(const EventsReportBuilder&) = delete;

  void beginSource();
  void add(const AnalyticsEvent& e);
  EventsReport finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The median the report uses everywhere: the middle value, or the mean of the two middle ones.
std::optional<double> ReportMedian(std::vector<double> values);
// The board (0-based, in play order) a level plays: level % number of boards; the level itself
// when the boards are unknown.
int64_t BoardOfLevel(int64_t level, size_t boards);
inline constexpr int64_t kDayMs = 86'400'000;
// "2026-12-25" for a day number.
std::string DayText(int64_t day);

}  // namespace app
