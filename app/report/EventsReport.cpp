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
      Placement& info = placementInfo[name];
      if (p.contains("type") && p["type"].is_string())
        info.type = p["type"].get<std::string>();
      if (p.contains("show") && p["show"].is_boolean())
        info.shown = p["show"].get<bool>();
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

std::string ReportContext::placementOf(const std::string& source, const std::string& unitId,
                                       const std::string& adType, const std::string& named) const {
  if (!named.empty())
    return named;
  auto it = placements.find({source, unitId});
  if (it == placements.end() || it->second.empty())
    return "(unknown)";
  std::vector<std::string> names = it->second;
  // Narrowed step by step, each step kept only when it leaves someone.
  auto narrow = [&](const std::function<bool(const Placement&)>& keep) {
    std::vector<std::string> kept;
    for (const auto& n : names) {
      auto info = placementInfo.find(n);
      if (info != placementInfo.end() && keep(info->second))
        kept.push_back(n);
    }
    if (!kept.empty())
      names = std::move(kept);
  };
  if (!adType.empty())
    narrow([&](const Placement& p) { return p.type == adType; });
  narrow([](const Placement& p) { return p.shown; });
  if (names.size() == 1)
    return names[0];
  std::string out;
  for (const auto& n : names)
    out += (out.empty() ? "" : " / ") + n;
  return out + " (shared unit)";
}

std::optional<double> ReportMedian(std::vector<double> v) {
  return Median(std::move(v));
}

int64_t BoardOfLevel(int64_t level, size_t boards) {
  return boards == 0 ? level : level % static_cast<int64_t>(boards);
}

namespace {
int64_t DayOf(int64_t ms) {
  return ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
}
}  // namespace

struct EventsReportBuilder::State {
  const ReportContext& ctx;
  EventsReport r;
  struct Board {
    std::set<int> entered, won;
    int entries = 0, wins = 0, losses = 0, arrivals = 0, shown = 0, notReady = 0;
    std::vector<double> durations;
  };
  std::map<int64_t, Board> boards;
  std::map<std::tuple<std::string, std::string, std::string>, AdRow> ads;
  struct Day {
    int launches = 0, players = 0;
    std::vector<double> sessions;
  };
  std::map<int64_t, Day> days;
  // Per player, kept until the end for retention: the first day and the days with events.
  struct Player {
    int64_t firstDay = 0;
    std::set<int64_t> days;
  };
  std::vector<Player> players;
  // The player being read.
  int src = -1;
  std::map<int64_t, int64_t> lastLevel;                     // per launch: level of the latest level report
  std::map<int64_t, std::pair<int64_t, int64_t>> launches;  // per launch: first and last event time
  std::optional<int64_t> firstMs;
  std::set<int64_t> activeDays;

  explicit State(const ReportContext& c) : ctx(c) {}
  void endSource();
};

void EventsReportBuilder::State::endSource() {
  if (src < 0)
    return;
  for (const auto& [launch, span] : launches) {
    Day& d = days[DayOf(span.first)];
    ++d.launches;
    d.sessions.push_back(static_cast<double>(span.second - span.first));
  }
  r.launches += static_cast<int>(launches.size());
  for (int64_t day : activeDays)
    ++days[day].players;
  r.playerDays += static_cast<int>(activeDays.size());
  if (firstMs)
    players.push_back({DayOf(*firstMs), std::move(activeDays)});
  lastLevel.clear();
  launches.clear();
  activeDays.clear();
  firstMs.reset();
}

EventsReportBuilder::EventsReportBuilder(const ReportContext& ctx) : s_(std::make_unique<State>(ctx)) {}
EventsReportBuilder::~EventsReportBuilder() = default;

void EventsReportBuilder::beginSource() {
  s_->endSource();
  ++s_->src;
  ++s_->r.sources;
}

void EventsReportBuilder::add(const AnalyticsEvent& e) {
  State& s = *s_;
  if (s.src < 0)
    beginSource();
  EventsReport& r = s.r;
  ++r.events;
  auto [span, fresh] = s.launches.try_emplace(e.launch, e.timeMs, e.timeMs);
  if (!fresh) {
    span->second.first = std::min(span->second.first, e.timeMs);
    span->second.second = std::max(span->second.second, e.timeMs);
  }
  s.activeDays.insert(DayOf(e.timeMs));
  s.firstMs = s.firstMs ? std::min(*s.firstMs, e.timeMs) : e.timeMs;
  r.firstMs = r.firstMs ? std::min(*r.firstMs, e.timeMs) : e.timeMs;
  r.lastMs = r.lastMs ? std::max(*r.lastMs, e.timeMs) : e.timeMs;
  if (!e.name)
    return;
  const std::string& name = *e.name;
  const size_t nBoards = s.ctx.boards.size();
  if (name == "um_plus_game_level") {
    const EventParamList p = ParseEventParams(e.param);
    const auto level = ParseLevel(EventParamValue(p, "game_level"));
    if (!level)
      return;
    s.lastLevel[e.launch] = *level;
    State::Board& b = s.boards[BoardOfLevel(*level, nBoards)];
    const auto status = EventParamValue(p, "game_status");
    if (status == "0") {
      ++b.entries;
      b.entered.insert(s.src);
    } else if (status == "1") {
      ++b.wins;
      b.won.insert(s.src);
      if (auto d = ParseLevel(EventParamValue(p, "game_duration")))
        b.durations.push_back(static_cast<double>(*d));
    } else if (status == "-1") {
      ++b.losses;
    }
    return;
  }
  // The level-end markers belong to the level reported last in the same launch.
  if (name == "iner_arrive" || name == "iner_trigger" || name == "ADSHOW_levelend_it_load") {
    auto it = s.lastLevel.find(e.launch);
    if (it == s.lastLevel.end())
      return;
    State::Board& b = s.boards[BoardOfLevel(it->second, nBoards)];
    ++(name == "iner_arrive" ? b.arrivals : name == "iner_trigger" ? b.shown : b.notReady);
    return;
  }
  // Ad events are named "<network>-<ad type>" and carry "ad-id" and "event-name".
  const size_t dash = name.find('-');
  if (dash == std::string::npos || dash == 0)
    return;
  const EventParamList p = ParseEventParams(e.param);
  const auto what = EventParamValue(p, "event-name");
  if (!what)
    return;
  const std::string network = name.substr(0, dash), type = name.substr(dash + 1);
  const std::string placement = s.ctx.placementOf(network, EventParamValue(p, "ad-id").value_or(""), type,
                                                  EventParamValue(p, "placement").value_or(""));
  AdRow& row = s.ads[{placement, network, type}];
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

EventsReport EventsReportBuilder::finish() {
  State& s = *s_;
  s.endSource();
  EventsReport& r = s.r;
  for (auto& [index, b] : s.boards) {
    LevelRow row;
    row.level = index;
    if (!s.ctx.boards.empty())
      row.board = s.ctx.boards[static_cast<size_t>(index)];
    row.playersEntered = static_cast<int>(b.entered.size());
    row.playersWon = static_cast<int>(b.won.size());
    row.entries = b.entries;
    row.wins = b.wins;
    row.losses = b.losses;
    row.medianWinMs = Median(std::move(b.durations));
    row.adArrivals = b.arrivals;
    row.adShown = b.shown;
    row.adNotReady = b.notReady;
    r.levels.push_back(std::move(row));
  }
  for (auto& [key, row] : s.ads)
    r.ads.push_back(std::move(row));
  for (auto& [day, d] : s.days)
    r.days.push_back({day, d.launches, d.players, Median(std::move(d.sessions))});
  // Retention: day N is within the events read when it is not after the last day of any player.
  const int64_t lastDay = r.lastMs ? DayOf(*r.lastMs) : 0;
  r.retention.players = static_cast<int>(s.players.size());
  for (const State::Player& p : s.players) {
    if (p.firstDay + 1 <= lastDay) {
      ++r.retention.d1Eligible;
      r.retention.d1Returned += p.days.count(p.firstDay + 1) ? 1 : 0;
    }
    if (p.firstDay + 7 <= lastDay) {
      ++r.retention.d7Eligible;
      r.retention.d7Returned += p.days.count(p.firstDay + 7) ? 1 : 0;
    }
  }
  return std::move(r);
}

EventsReport EventsReport::Build(const std::vector<std::vector<AnalyticsEvent>>& perSource,
                                 const ReportContext& ctx) {
  EventsReportBuilder b(ctx);
  for (const auto& events : perSource) {
    b.beginSource();
    for (const AnalyticsEvent& e : events)
      b.add(e);
  }
  return b.finish();
}

void EventsReport::estimateRevenue() {
  revenue.clear();
  if (ecpm.empty())
    return;
  std::map<std::string, RevenueRow> byPlacement;
  for (const AdRow& a : ads) {
    auto it = ecpm.find(a.network);
    RevenueRow& row = byPlacement[a.placement];
    row.placement = a.placement;
    if (it == ecpm.end())
      continue;
    row.shows += a.shows;
    row.revenue += a.shows * it->second / 1000.0;
  }
  for (auto& [name, row] : byPlacement)
    if (row.shows > 0)
      revenue.push_back(std::move(row));
}

double EventsReport::totalRevenue() const {
  double total = 0;
  for (const RevenueRow& r : revenue)
    total += r.revenue;
  return total;
}

namespace {

std::string Money(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

}  // namespace

std::string DayText(int64_t day) {
  return IsoTime(day * kDayMs).substr(0, 10);
}

std::vector<std::vector<std::string>> EventsReport::funnelRows() const {
  std::vector<std::vector<std::string>> rows;
  int previous = -1;
  for (const LevelRow& l : levels) {
    rows.push_back({std::to_string(l.level + 1), l.board.empty() ? "-" : l.board,
                    std::to_string(l.playersEntered), Percent(l.playersEntered, sources),
                    previous < 0 ? "-" : Percent(previous - l.playersEntered, previous),
                    std::to_string(l.playersWon), std::to_string(l.entries), std::to_string(l.wins),
                    Percent(l.wins, l.entries), Seconds(l.medianWinMs)});
    previous = l.playersEntered;
  }
  return rows;
}

const std::vector<std::string>& EventsReport::FunnelHead() {
  static const std::vector<std::string> head{"board",    "file",        "players in", "of players",
                                             "drop-off", "players won", "entries",    "wins",
                                             "win rate", "median win"};
  return head;
}

std::vector<std::vector<std::string>> EventsReport::dayRows() const {
  std::vector<std::vector<std::string>> rows;
  for (const DayRow& d : days)
    rows.push_back(
        {DayText(d.day), std::to_string(d.players), std::to_string(d.launches), Seconds(d.medianSessionMs)});
  return rows;
}

std::vector<std::string> EventsReport::retentionLines() const {
  const Retention& t = retention;
  return {"players: " + std::to_string(t.players),
          "D1: " + std::to_string(t.d1Returned) + " of " + std::to_string(t.d1Eligible) + " (" +
              Percent(t.d1Returned, t.d1Eligible) + ")",
          "D7: " + std::to_string(t.d7Returned) + " of " + std::to_string(t.d7Eligible) + " (" +
              Percent(t.d7Returned, t.d7Eligible) + ")"};
}

std::vector<std::string> EventsReport::uploadLines() const {
  if (!upload)
    return {uploadNote};
  return {"queued: " + std::to_string(upload->queued), "sent: " + std::to_string(upload->sent),
          "set aside: " + std::to_string(upload->setAside), "dropped: " + std::to_string(upload->dropped)};
}

std::vector<std::vector<std::string>> EventsReport::revenueRows() const {
  std::vector<std::vector<std::string>> rows;
  for (const RevenueRow& r : revenue)
    rows.push_back({r.placement, std::to_string(r.shows), Money(r.revenue)});
  rows.push_back({"(all)", "", Money(totalRevenue())});
  rows.push_back({"per daily player", "", playerDays > 0 ? Money(totalRevenue() / playerDays) : "-"});
  return rows;
}

void EventsReport::writeText(std::ostream& out) const {
  out << "Events: " << events << " from " << sources << (sources == 1 ? " player" : " players") << ", "
      << launches << (launches == 1 ? " launch" : " launches");
  if (firstMs && lastMs)
    out << ", " << IsoTime(*firstMs) << " to " << IsoTime(*lastMs);
  out << "\n\nFunnel per board\n";
  if (levels.empty())
    out << "  (no level events)\n";
  else
    Table(out, FunnelHead(), funnelRows(), 2);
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
      rows.push_back({std::to_string(l.level + 1), l.board.empty() ? "-" : l.board,
                      std::to_string(l.adArrivals), std::to_string(l.adShown),
                      Percent(l.adShown, l.adArrivals), std::to_string(l.adNotReady)});
  if (rows.empty())
    out << "  (no level end reached the ad)\n";
  else
    Table(out, {"board", "file", "level ends", "shown", "share", "not ready"}, rows, 2);
  out << "\nRetention by first day\n";
  for (const std::string& line : retentionLines())
    out << "  " << line << '\n';
  out << "\nLaunches per day\n";
  if (days.empty())
    out << "  (no events)\n";
  else
    Table(out, {"day", "players", "launches", "median session"}, dayRows(), 1);
  if (!ecpm.empty()) {
    out << "\nEstimated ad revenue (from --ecpm)\n";
    Table(out, {"placement", "shows", "revenue"}, revenueRows(), 1);
  }
  out << "\nUpload queue\n";
  for (const std::string& line : uploadLines())
    out << "  " << line << '\n';
}

}  // namespace app
