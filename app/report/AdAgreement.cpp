// Counting the ad reports of the events and setting them beside the run's other two records.
#include "app/report/AdAgreement.h"

#include <ostream>

#include "app/host/EventParams.h"

namespace app {

// Turns analytics events into ad counts per network, pairs them with the two records held in a
// status report, and prints all three under each other with a verdict. The counts of CountAdEvents
// go into CompareAdCounts, and its rows into WriteAdAgreement; the functions share no state. The
// status report decides which networks get a row, so a network seen only in the events appears
// nowhere in the table.
std::map<std::string, Kemb::KEMBAdCounts> CountAdEvents(const std::vector<AnalyticsEvent>& events) {
  std::map<std::string, Kemb::KEMBAdCounts> out;
  for (const AnalyticsEvent& e : events) {
    if (!e.name)
      continue;
    // Only the first dash splits the name: a second one stays in the type.
    const size_t dash = e.name->find('-');
    if (dash == std::string::npos)
      continue;
    const std::string network = e.name->substr(0, dash);
    const std::string type = e.name->substr(dash + 1);
    const auto what = EventParamValue(ParseEventParams(e.param), "event-name");
    if (!what)
      continue;
    // Indexing makes the entry, so a network whose reports match none of the names below still
    // gets one.
    Kemb::KEMBAdCounts& n = out[network];
    if (*what == "request")
      ++n.requests;
    else if (*what == "onAdReady")
      ++n.fills;
    else if (*what == "onAdShow")
      ++(type == "Banner" ? n.bannerShows : n.shows);
    else if (*what == "onAdClick")
      ++n.clicks;
    else if (*what == "onAdFailed")
      ++n.failures;
  }
  return out;
}

std::vector<AdAgreementRow> CompareAdCounts(const std::map<std::string, Kemb::KEMBAdCounts>& events,
                                            const nlohmann::json& status) {
  std::vector<AdAgreementRow> rows;
  // find() gives end() on a status that is no object, so that case also ends with no rows.
  auto nets = status.find("networks");
  if (nets == status.end() || !nets->is_object())
    return rows;
  for (const auto& [network, j] : nets->items()) {
    AdAgreementRow row;
    row.network = network;
    if (auto it = events.find(network); it != events.end())
      row.events = it->second;
    // A missing key passes a null value to FromJson; j itself must be an object, because value()
    // throws on other types.
    row.sdk = Kemb::KEMBAdCounts::FromJson(j.value("sdk", nlohmann::json()));
    row.counters = Kemb::KEMBAdCounts::FromJson(j.value("network", nlohmann::json()));
    rows.push_back(row);
  }
  return rows;
}

void WriteAdAgreement(const std::vector<AdAgreementRow>& rows, std::ostream& out) {
  // Banner impressions without a show event and banner refreshes make no event: "-" in the events
  // line, and only the other two records are compared on them.
  out << "network  record      requests    fills    shows   clicks failures  b.shows impress. refreshes "
         "ref.fail\n";
  bool all = true;
  for (const AdAgreementRow& r : rows) {
    auto line = [&](const char* what, const Kemb::KEMBAdCounts& c, bool withoutEvents) {
      // uint64_t is unsigned long on some platforms, while %llu needs unsigned long long.
      auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
      char buf[192];
      std::snprintf(buf, sizeof buf, "%-8s %-10s %9llu %8llu %8llu %8llu %8llu %8llu", r.network.c_str(),
                    what, n(c.requests), n(c.fills), n(c.shows), n(c.clicks), n(c.failures),
                    n(c.bannerShows));
      out << buf;
      if (withoutEvents)
        std::snprintf(buf, sizeof buf, " %8llu %9llu %8llu\n", n(c.impressions), n(c.refreshes),
                      n(c.refreshFailures));
      else
        std::snprintf(buf, sizeof buf, " %8s %9s %8s\n", "-", "-", "-");
      out << buf;
    };
    line("events", r.events, false);
    line("ads status", r.sdk, true);
    line("network", r.counters, true);
    out << "         " << (r.agrees() ? "agree" : "DISAGREE") << "\n";
    all &= r.agrees();
  }
  out << (all ? "all networks agree\n" : "the records disagree\n");
}

}  // namespace app
