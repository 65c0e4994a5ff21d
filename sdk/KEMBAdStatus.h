// KEMBAdStatus: what the ad mediation is doing, as text for the window's ad status panel (F2) and
// `mirrorshot ads status`, and as JSON with the same content (`ads status --json`): the wall-clock
// UTC time of the report, each placement of the table in force with its type, play model and
// gates, the level-end pacing state (countdown, cooling left) where the game-box configuration
// sets one, every controller (network, unit id, state idle / loading / loaded / showing / failed,
// load date and age on the SDK's clock, shows left, last error), and per network two records of
// the same run: the reports the SDK's controllers made (requests, fills, full-screen shows,
// clicks, failures) and the simulated network's counters of what it told the app.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Kemb {

// The numbers of one network that every record of a run must agree on. The first six are made
// of ad events, so the analytics events count them too; the banner impressions without a show
// event and the refreshes of a banner on screen make no event (TopOn's banner callbacks for them
// only log; AdMob's banner reports its refreshes as loads, so they are in `fills` and `failures`
// as well), so only the SDK's record and the network's counters have them.
struct KEMBAdCounts {
  uint64_t requests = 0;
  uint64_t fills = 0;            // "onAdReady"
  uint64_t shows = 0;            // "onAdShow" of full-screen ads
  uint64_t clicks = 0;           // "onAdClick"
  uint64_t failures = 0;         // "onAdFailed"
  uint64_t bannerShows = 0;      // "onAdShow" of banners
  uint64_t impressions = 0;      // banner impressions reported without a show event (TopOn)
  uint64_t refreshes = 0;        // refreshes of a banner on screen, failed ones included
  uint64_t refreshFailures = 0;  // refreshes that failed
  bool operator==(const KEMBAdCounts&) const = default;
  // The numbers made of ad events are the same (what the analytics events can be checked on).
  bool sameEvents(const KEMBAdCounts& o) const {
    return requests == o.requests && fills == o.fills && shows == o.shows && clicks == o.clicks &&
           failures == o.failures && bannerShows == o.bannerShows;
  }
  nlohmann::json toJson() const;
  static KEMBAdCounts FromJson(const nlohmann::json& j);
};

class KEMBAdStatus {
 public:
  // The report as one JSON object (see the file comment); reading changes nothing.
  static nlohmann::json json();
  // The same report as lines; a note line when the ad manager does not exist yet.
  static std::vector<std::string> lines();
  // The lines of a report made by json().
  static std::vector<std::string> lines(const nlohmann::json& report);
  // The lines joined with newlines (and one at the end).
  static std::string text();
  // Per network ("Admob", "TopOn", "Unity"), the reports of every controller of the placement
  // tables (the one in force and the one it replaced).
  static std::map<std::string, KEMBAdCounts> sdkCounts();
  // Per network, the reports the simulated network's counters say the app heard.
  static std::map<std::string, KEMBAdCounts> networkCounts();
  // The ad type name ("Interstitial", "RewardVideo", ...) of the full-screen controller of the
  // table in force serving `unitId` of `source`; "Interstitial" when none does.
  static std::string adTypeOf(const std::string& source, const std::string& unitId);
};

}  // namespace Kemb
