// The events report as one self-contained HTML page: inline CSS and SVG, no script, and a
// content policy that forbids every fetch, so the page opens the same offline.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "app/commands/EventsCommand.h"
#include "app/report/EventsReport.h"

namespace app {

namespace {

// Escapes the five characters that are special in markup, so the result fits both element text and
// quoted attribute values such as aria-label. Other bytes, UTF-8 sequences included, pass through
// unchanged. Apply it once, at the point of output: a second pass would turn "&lt;" into
// "&amp;lt;".
std::string Html(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The format must consume exactly one double. The default rounds to a whole number (66.67 gives
// "67"), and text beyond 31 characters is cut off by snprintf.
std::string Num(double v, const char* fmt = "%.0f") {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

struct Series {
  std::string name;
  // Written into the fill attribute as it stands, without Html(), so it has to be a plain CSS
  // colour like the literals passed below.
  std::string color;
};

struct ChartRow {
  std::string label;
  // BarChart reads this by series index without a bounds check: each row needs at least as many
  // values as there are series, in the same order.
  std::vector<int> values;  // one per series
};

// A horizontal grouped bar chart: one group of bars per row, one bar per series, each bar
// labelled with its value; a legend on top.
void BarChart(std::ostream& out, const std::string& id, const std::string& caption,
              const std::vector<Series>& series, const std::vector<ChartRow>& rows) {
  // Labels are right-aligned beside the bars; the column grows with the longest one.
  size_t longest = 0;
  for (const auto& r : rows)
    longest = std::max(longest, r.label.size());
  // Estimates 7 pixels per byte plus 16 of padding, kept within 120 to 420: 20 bytes give 156, 10
  // bytes would give 86 and are raised to 120. Labels with multi-byte characters come out wider
  // than needed.
  const int kLabelWidth = std::clamp(static_cast<int>(longest) * 7 + 16, 120, 420);
  constexpr int kBarArea = 480, kBar = 11, kGap = 9, kTop = 28;
  const int kWidth = kLabelWidth + kBarArea + 50;
  // Starts at 1, not 0, so the bar width below never divides by zero when all values are zero.
  int max = 1;
  for (const auto& r : rows)
    for (int v : r.values)
      max = std::max(max, v);
  // Two series make a group of 2 * 11 + 9 = 31 pixels; ten such rows make the picture 28 + 310 + 6
  // = 344 pixels high.
  const int groupHeight = static_cast<int>(series.size()) * kBar + kGap;
  const int height = kTop + static_cast<int>(rows.size()) * groupHeight + 6;
  out << "<figure>\n<svg id=\"" << id << "\" class=\"chart\" width=\"" << kWidth << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << kWidth << ' ' << height << "\" role=\"img\" aria-label=\"" << Html(caption)
      << "\">\n";
  int x = kLabelWidth;
  for (const auto& s : series) {
    out << "<rect x=\"" << x << "\" y=\"6\" width=\"12\" height=\"12\" fill=\"" << s.color << "\"/><text x=\""
        << x + 16 << "\" y=\"16\" class=\"legend\">" << Html(s.name) << "</text>\n";
    // Advances past the swatch, its text offset and a gap, again at 7 pixels per byte: a name of 8
    // bytes moves the next entry 86 pixels to the right.
    x += 30 + static_cast<int>(s.name.size()) * 7;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const int y0 = kTop + static_cast<int>(i) * groupHeight;
    out << "<g class=\"row\"><text x=\"" << kLabelWidth - 8 << "\" y=\"" << y0 + groupHeight / 2
        << "\" class=\"label\" text-anchor=\"end\">" << Html(rows[i].label) << "</text>\n";
    for (size_t s = 0; s < series.size(); ++s) {
      const int v = rows[i].values[s];
      // Scales to the largest value of the whole chart: 5 out of a maximum of 20 is 120 pixels
      // wide. A tiny positive value is raised to one pixel so that it stays visible (1 of 2000
      // would be 0.24), while zero or less gets no width. The cast comes before the product, so
      // the arithmetic is not done in integers.
      const double w = v > 0 ? std::max(1.0, static_cast<double>(kBarArea) * v / max) : 0.0;
      const int y = y0 + static_cast<int>(s) * kBar;
      out << "<rect class=\"bar\" x=\"" << kLabelWidth << "\" y=\"" << y << "\" width=\"" << Num(w, "%.1f")
          << "\" height=\"" << kBar - 2 << "\" fill=\"" << series[s].color << "\"><title>"
          << Html(rows[i].label) << ": " << Html(series[s].name) << ' ' << v << "</title></rect><text x=\""
          << Num(kLabelWidth + w + 4, "%.1f") << "\" y=\"" << y + kBar - 3 << "\" class=\"value\">" << v
          << "</text>\n";
    }
    out << "</g>\n";
  }
  out << "</svg>\n<figcaption>" << Html(caption) << "</figcaption>\n</figure>\n";
}

// The first `leftColumns` columns keep the left alignment of the style sheet; the rest get class
// "n", which aligns numbers to the right. Cells are escaped here, so callers pass raw text. Row
// lengths are not compared with the heading, so callers keep them equal.
void TableHtml(std::ostream& out, const std::vector<std::string>& head,
               const std::vector<std::vector<std::string>>& rows, size_t leftColumns) {
  out << "<table>\n<tr>";
  for (size_t c = 0; c < head.size(); ++c)
    out << (c < leftColumns ? "<th>" : "<th class=\"n\">") << Html(head[c]) << "</th>";
  out << "</tr>\n";
  for (const auto& r : rows) {
    out << "<tr>";
    for (size_t c = 0; c < r.size(); ++c)
      out << (c < leftColumns ? "<td>" : "<td class=\"n\">") << Html(r[c]) << "</td>";
    out << "</tr>\n";
  }
  out << "</table>\n";
}

// A zero or negative whole gives "-" instead of a division by zero. Otherwise the share is rounded
// to a whole percent: 2 of 3 gives "67%".
std::string Pct(int part, int whole) {
  return whole > 0 ? Num(100.0 * part / whole) + "%" : "-";
}

// Levels count from 0 inside and from 1 on the page, so level 0 reads "board 1", followed by the
// board's name when it has one.
std::string LevelLabel(const LevelRow& l) {
  return "board " + std::to_string(l.level + 1) + (l.board.empty() ? "" : "  " + l.board);
}

// The selectors must match the class names that BarChart, TableHtml and writeHtml emit. The sheet
// goes into the page unescaped, and the policy's 'unsafe-inline' for styles is what lets it apply.
constexpr const char* kStyle = R"(
body { font: 14px/1.45 "DejaVu Sans", "Noto Sans", sans-serif; margin: 24px auto; max-width: 900px; color: #1d2330; background: #fbfbfd; }
h1 { font-size: 22px; margin-bottom: 4px; }
h2 { font-size: 17px; margin-top: 32px; border-bottom: 1px solid #d5d9e2; padding-bottom: 4px; }
p.summary { color: #4a5266; margin-top: 0; }
table { border-collapse: collapse; margin: 10px 0; }
th, td { padding: 3px 10px; border-bottom: 1px solid #e4e7ee; text-align: left; }
th { background: #eef1f6; font-weight: 600; }
.n { text-align: right; font-variant-numeric: tabular-nums; }
figure { margin: 12px 0; }
figcaption { color: #5a6275; font-size: 12px; }
svg.chart text { font: 11px "DejaVu Sans", sans-serif; fill: #1d2330; }
svg.chart text.value { fill: #4a5266; }
p.empty { color: #7a8294; font-style: italic; }
)";

}  // namespace

// Streams the page from top to bottom without changing the report. The funnel, ads, interstitials
// and days sections print a sentence when they have no data; the revenue section is left out
// entirely.
void EventsReport::writeHtml(std::ostream& out, const std::string& title) const {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
         "'unsafe-inline'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
      << Html(title) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<h1>" << Html(title)
      << "</h1>\n<p class=\"summary\">" << events << " events from " << sources
      << (sources == 1 ? " player" : " players") << ", " << launches
      << (launches == 1 ? " launch" : " launches");
  // Both ends are dereferenced, so the time range appears only when both are present.
  if (firstMs && lastMs)
    out << ", " << IsoTime(*firstMs) << " to " << IsoTime(*lastMs);
  out << "</p>\n";

  out << "<h2 id=\"funnel\">Funnel per board</h2>\n";
  if (levels.empty()) {
    out << "<p class=\"empty\">No level events.</p>\n";
  } else {
    std::vector<ChartRow> rows;
    // With one source the chart shows entries and wins instead of player counts. The same flag
    // picks the values, the caption and the series names; they must change together, because bars
    // are matched to names by position only.
    const bool byPlayers = sources > 1;
    for (const LevelRow& l : levels)
      rows.push_back({LevelLabel(l), byPlayers ? std::vector<int>{l.playersEntered, l.playersWon}
                                               : std::vector<int>{l.entries, l.wins}});
    BarChart(
        out, "funnel-chart",
        byPlayers ? "Players entering and winning each board" : "Entries and wins of each board (one player)",
        {{byPlayers ? "players in" : "entries", "#4c78c8"}, {byPlayers ? "players won" : "wins", "#3fa46a"}},
        rows);
    TableHtml(out, FunnelHead(), funnelRows(), 2);
  }

  out << "<h2 id=\"ads\">Ads by placement and network</h2>\n";
  if (ads.empty()) {
    out << "<p class=\"empty\">No ad events.</p>\n";
  } else {
    std::vector<ChartRow> rows;
    // The three values follow the order of the series given to BarChart below: requests, fills,
    // shows.
    for (const AdRow& a : ads)
      rows.push_back({a.placement + "  " + a.network, {a.requests, a.fills, a.shows}});
    BarChart(out, "ads-chart", "Requests, fills and shows per placement and network",
             {{"requests", "#8a94a8"}, {"fills", "#4c78c8"}, {"shows", "#e08a2c"}}, rows);
    std::vector<std::vector<std::string>> table;
    // Ten cells in the order of the ten headings below. The fill rate is fills over requests, so
    // 30 fills of 40 requests read "75%", and an entry without requests reads "-".
    for (const AdRow& a : ads)
      table.push_back({a.placement, a.network, a.type, std::to_string(a.requests), std::to_string(a.fills),
                       Pct(a.fills, a.requests), std::to_string(a.shows), std::to_string(a.clicks),
                       std::to_string(a.failures), std::to_string(a.rewards)});
    TableHtml(out,
              {"placement", "network", "type", "requests", "fills", "fill rate", "shows", "clicks",
               "failures", "rewards"},
              table, 3);
  }

  out << "<h2 id=\"interstitials\">Level-end interstitials per board</h2>\n";
  // Filled before anything is printed, because only the filtering below tells whether the section
  // has data. Both lists grow in the same pass, so chart and table cover the same boards.
  std::vector<ChartRow> rows;
  std::vector<std::vector<std::string>> table;
  for (const LevelRow& l : levels) {
    // A board needs an arrival or a shown ad to be listed; a count of ads not ready does not bring
    // it in by itself.
    if (!l.adArrivals && !l.adShown)
      continue;
    rows.push_back({LevelLabel(l), {l.adArrivals, l.adShown, l.adNotReady}});
    table.push_back({std::to_string(l.level + 1), l.board.empty() ? "-" : l.board,
                     std::to_string(l.adArrivals), std::to_string(l.adShown), Pct(l.adShown, l.adArrivals),
                     std::to_string(l.adNotReady)});
  }
  // Covers both a report without levels and one whose levels were all skipped above.
  if (rows.empty()) {
    out << "<p class=\"empty\">No level end reached the level-end ad.</p>\n";
  } else {
    BarChart(out, "interstitials-chart",
             "Level ends that reached the ad, interstitials shown, and due ones not loaded",
             {{"level ends", "#8a94a8"}, {"shown", "#e08a2c"}, {"not ready", "#c44e4e"}}, rows);
    TableHtml(out, {"board", "file", "level ends", "shown", "share", "not ready"}, table, 2);
  }

  out << "<h2 id=\"retention\">Retention by first day</h2>\n<ul>\n";
  for (const std::string& line : retentionLines())
    out << "<li>" << Html(line) << "</li>\n";
  out << "</ul>\n<h2 id=\"days\">Launches per day</h2>\n";
  if (days.empty()) {
    out << "<p class=\"empty\">No events.</p>\n";
  } else {
    std::vector<ChartRow> dayChart;
    for (const DayRow& d : days)
      dayChart.push_back({DayText(d.day), {d.players, d.launches}});
    BarChart(out, "days-chart", "Players and launches per day (UTC)",
             {{"players", "#4c78c8"}, {"launches", "#8a94a8"}}, dayChart);
    TableHtml(out, {"day", "players", "launches", "median session"}, dayRows(), 1);
  }
  // Without eCPM figures even the heading is omitted.
  if (!ecpm.empty()) {
    out << "<h2 id=\"revenue\">Estimated ad revenue (from --ecpm)</h2>\n";
    TableHtml(out, {"placement", "shows", "revenue"}, revenueRows(), 1);
  }
  out << "<h2 id=\"upload\">Upload queue</h2>\n<ul>\n";
  for (const std::string& line : uploadLines())
    out << "<li>" << Html(line) << "</li>\n";
  out << "</ul>\n";
  out << "</body>\n</html>\n";
}

}  // namespace app
