// Building the events report and printing it as text.
#include "app/report/EventsReport.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <set>
#include <tuple>

#include "app/commands/EventsCommand.h"
#include "app/host/EventParams.h"
#include "engine/JsonReader.h"

namespace app {

namespace {

std::optional<int64_t> ParseLevel(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 9)
    return std::nullopt;
  int64_t v = 0;
  for (char c : *text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<double> Median(std::vector<double> v) {
  if (v.empty())
    return std::nullopt;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Percent(int part, int whole) {
  if (whole <= 0)
    return "-";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f%%", 100.0 * part / whole);
  return buf;
}

std::string Seconds(const std::optional<double>& ms) {
  if (!ms)
    return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", *ms / 1000.0);
  return buf;
}

// Left- or right-aligned cell of `width` characters (longer texts are kept whole).
std::string Cell(const std::string& s, size_t width, bool right) {
  if (s.size() >= width)
    return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

void Table(std::ostream& out, const std::vector<std::string>& head,
           const std::vector<std::vector<std::string>>& rows, size_t leftColumns) {
  std::vector<size_t> width(head.size());
  for (size_t c = 0; c < head.size(); ++c) {
    width[c] = head[c].size();
    for (const auto& r : rows)
      width[c] = std::max(width[c], r[c].size());
  }
  auto line = [&](const std::vector<std::string>& r) {
    out << ' ';
    for (size_t c = 0; c < r.size(); ++c)
      out << ' ' << Cell(r[c], width[c], c >= leftColumns);
    out << '\n';
  };
  line(head);
  for (const auto& r : rows)
    line(r);
}

}  // namespace

bool ReportContext::addAdConfig(const std::string& text, const std::string& source, std::string* error) {
  try {
    const nlohmann::json doc = engine::JsonReader::ParseObject(text, source);
    auto places = doc.find("placeList");
    if (places == doc.end() || !places->is_array()) {
      *error = source + ": no \"placeList\" array";
      return false;
    }
    for (const auto& p : *places) {
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("adList") ||
          !p["adList"].is_array())
        continue;
      const std::string name = p["name"];
      for (const auto& ad : p["adList"]) {
        if (!ad.is_object() || !ad.contains("source") || !ad["source"].is_string() || !ad.contains("adid"))
          continue;
        const auto& id = ad["adid"];
        const std::string unit = id.is_string() ? id.get<std::string>() : id.dump();
        auto& names = placements[{ad["source"].get<std::string>(), unit}];
        if (std::find(names.begin(), names.end(), name) == names.end())
          names.push_back(name);
      }
    }
    return true;
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}

std::string ReportContext::placementOf(const std::string& source, const std::string& unitId) const {
  auto it = placements.find({source, unitId});
  if (it == placements.end() || it->second.empty())
    return "(unknown)";
  std::string out;
  for (const auto& n : it->second)
    out += (out.empty() ? "" : " / ") + n;
  return out;
}

EventsReport EventsReport::Build(const std::vector<std::vector<AnalyticsEvent>>& perSource,
                                 const ReportContext& ctx) {
  EventsReport r;
  r.sources = static_cast<int>(perSource.size());
  struct Level {
    std::set<int> entered, won;
    int entries = 0, wins = 0, losses = 0, arrivals = 0, shown = 0, notReady = 0;
    std::vector<double> durations;
  };
  std::map<int64_t, Level> levels;
  std::map<std::tuple<std::string, std::string, std::string>, AdRow> ads;
  std::set<std::pair<int, int64_t>> launches;

  for (int src = 0; src < static_cast<int>(perSource.size()); ++src) {
    std::map<int64_t, int64_t> lastLevel;  // per launch: level of the latest level report
    for (const AnalyticsEvent& e : perSource[static_cast<size_t>(src)]) {
      ++r.events;
      launches.insert({src, e.launch});
      r.firstMs = r.firstMs ? std::min(*r.firstMs, e.timeMs) : e.timeMs;
      r.lastMs = r.lastMs ? std::max(*r.lastMs, e.timeMs) : e.timeMs;
      if (!e.name)
        continue;
      const std::string& name = *e.name;
      if (name == "um_plus_game_level") {
        const EventParamList p = ParseEventParams(e.param);
        const auto level = ParseLevel(EventParamValue(p, "game_level"));
        if (!level)
          continue;
        lastLevel[e.launch] = *level;
        Level& l = levels[*level];
        const auto status = EventParamValue(p, "game_status");
        if (status == "0") {
          ++l.entries;
          l.entered.insert(src);
        } else if (status == "1") {
          ++l.wins;
          l.won.insert(src);
          if (auto d = ParseLevel(EventParamValue(p, "game_duration")))
            l.durations.push_back(static_cast<double>(*d));
        } else if (status == "-1") {
          ++l.losses;
        }
        continue;
      }
      // The level-end markers belong to the level reported last in the same launch.
      if (name == "iner_arrive" || name == "iner_trigger" || name == "ADSHOW_levelend_it_load") {
        auto it = lastLevel.find(e.launch);
        if (it == lastLevel.end())
          continue;
        Level& l = levels[it->second];
        ++(name == "iner_arrive" ? l.arrivals : name == "iner_trigger" ? l.shown : l.notReady);
        continue;
      }
      // Ad events are named "<network>-<ad type>" and carry "ad-id" and "event-name".
      const size_t dash = name.find('-');
      if (dash == std::string::npos || dash == 0)
        continue;
      const EventParamList p = ParseEventParams(e.param);
      const auto what = EventParamValue(p, "event-name");
      if (!what)
        continue;
      const std::string network = name.substr(0, dash), type = name.substr(dash + 1);
      const std::string placement = ctx.placementOf(network, EventParamValue(p, "ad-id").value_or(""));
      AdRow& row = ads[{placement, network, type}];
      row.placement = placement;
      row.network = network;
      row.type = type;
      if (*what == "request")
        ++row.requests;
      else if (*what == "onAdReady")
        ++row.fills;
      else if (*what == "onAdShow")
        ++row.shows;
      else if (*what == "onAdClick")
        ++row.clicks;
      else if (*what == "onAdFailed")
        ++row.failures;
      else if (*what == "onAdRewarded")
        ++row.rewards;
    }
  }
  r.launches = static_cast<int>(launches.size());
  for (auto& [level, l] : levels) {
    LevelRow row;
    row.level = level;
    if (!ctx.boards.empty())
      row.board = ctx.boards[static_cast<size_t>(level) % ctx.boards.size()];
    row.playersEntered = static_cast<int>(l.entered.size());
    row.playersWon = static_cast<int>(l.won.size());
    row.entries = l.entries;
    row.wins = l.wins;
    row.losses = l.losses;
    row.medianWinMs = Median(l.durations);
    row.adArrivals = l.arrivals;
    row.adShown = l.shown;
    row.adNotReady = l.notReady;
    r.levels.push_back(std::move(row));
  }
  for (auto& [key, row] : ads)
    r.ads.push_back(std::move(row));
  return r;
}

void EventsReport::writeText(std::ostream& out) const {
  out << "Events: " << events << " from " << sources << (sources == 1 ? " player" : " players") << ", "
      << launches << (launches == 1 ? " launch" : " launches");
  if (firstMs && lastMs)
    out << ", " << IsoTime(*firstMs) << " to " << IsoTime(*lastMs);
  out << "\n\nLevel funnel\n";
  if (levels.empty()) {
    out << "  (no level events)\n";
  } else {
    std::vector<std::vector<std::string>> rows;
    for (const LevelRow& l : levels)
      rows.push_back({std::to_string(l.level), l.board.empty() ? "-" : l.board,
                      std::to_string(l.playersEntered), std::to_string(l.playersWon),
                      std::to_string(l.entries), std::to_string(l.wins), Percent(l.wins, l.entries),
                      Seconds(l.medianWinMs)});
    Table(out, {"level", "board", "players in", "players won", "entries", "wins", "win rate", "median win"},
          rows, 2);
  }
  out << "\nAds by placement and network\n";
  if (ads.empty()) {
    out << "  (no ad events)\n";
  } else {
    std::vector<std::vector<std::string>> rows;
    for (const AdRow& a : ads)
      rows.push_back({a.placement, a.network, a.type, std::to_string(a.requests), std::to_string(a.fills),
                      Percent(a.fills, a.requests), std::to_string(a.shows), std::to_string(a.clicks),
                      std::to_string(a.failures), std::to_string(a.rewards)});
    Table(out,
          {"placement", "network", "type", "requests", "fills", "fill rate", "shows", "clicks", "failures",
           "rewards"},
          rows, 3);
  }
  out << "\nLevel-end interstitials per board\n";
  std::vector<std::vector<std::string>> rows;
  for (const LevelRow& l : levels)
    if (l.adArrivals || l.adShown)
      rows.push_back({std::to_string(l.level), l.board.empty() ? "-" : l.board, std::to_string(l.adArrivals),
                      std::to_string(l.adShown), Percent(l.adShown, l.adArrivals),
                      std::to_string(l.adNotReady)});
  if (rows.empty())
    out << "  (no level end reached the ad)\n";
  else
    Table(out, {"level", "board", "level ends", "shown", "share", "not ready"}, rows, 2);
}

}  // namespace app
