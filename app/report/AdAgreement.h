// The agreement check of one play run's ad numbers: per network, the requests, fills, full-screen
// shows, clicks, failures and banner shows counted from the analytics events, from the SDK's controllers (the
// `ads status` record) and from the simulated networks' counters must be the same.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/host/AnalyticsStore.h"
#include "sdk/KEMBAdStatus.h"

namespace app {

struct AdAgreementRow {
  std::string network;
  Kemb::KEMBAdCounts events;    // from the analytics events
  Kemb::KEMBAdCounts sdk;       // from the controllers' reports
  Kemb::KEMBAdCounts counters;  // from the simulated network's counters
  // The events have only the numbers made of ad events (KEMBAdCounts::sameEvents); the SDK's record
  // and the network's counters agree on all of them.
  bool agrees() const { return events.sameEvents(sdk) && sdk == counters; }
};

// Per network ("Admob" of "Admob-Interstitial"), the ad reports among `events`.
std::map<std::string, Kemb::KEMBAdCounts> CountAdEvents(const std::vector<AnalyticsEvent>& events);
// The rows of every network of the status report (KEMBAdStatus::json), with the event counts.
std::vector<AdAgreementRow> CompareAdCounts(const std::map<std::string, Kemb::KEMBAdCounts>& events,
                                            const nlohmann::json& status);
// A table of the rows, one line per network and number source, and a verdict line.
void WriteAdAgreement(const std::vector<AdAgreementRow>& rows, std::ostream& out);

}  // namespace app
