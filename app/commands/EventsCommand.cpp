// `mirrorshot events`: the analytics store listed as text, JSON lines or CSV, filtered.
#include "app/commands/EventsCommand.h"

#include <fnmatch.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/AppContext.h"
#include "app/CommandTable.h"
#include "app/host/EventParams.h"
#include "app/host/UnixTime.h"
#include "app/report/ClickHouseReport.h"
#include "app/report/EventsReport.h"
#include "app/report/StoredAdDocument.h"
#include "engine/TextEscape.h"
#include "engine/TextFile.h"
#include "game/BoardLoader.h"

namespace app {

namespace {

// Backslashes doubled, then controls, C1 and bidi controls shown as escapes.
std::string Escape(std::string_view s) {
  // The doubling runs before EscapeControls so that a backslash already in the text stays apart
  // from one that begins an escape; run afterwards, it would double the escapes' own backslashes
  // as well.
  std::string doubled;
  doubled.reserve(s.size());
  for (char ch : s) {
    if (ch == '\\')
      doubled += '\\';
    doubled += ch;
  }
  return engine::EscapeControls(doubled);
}

// One CSV field: quoted when it holds a comma, quote or line break, quotes doubled.
std::string CsvField(std::string_view s) {
  // A field without these characters goes out unchanged, so an empty one stays empty rather than
  // becoming a pair of quotes. The text say "hi" becomes "say ""hi""".
  if (s.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(s);
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"')
      out += '"';
    out += ch;
  }
  out += '"';
  return out;
}

// Reads a run of exactly `n` digits at `pos`.
bool Digits(const std::string& s, size_t& pos, size_t n, int* value) {
  // Checking the length first lets the loop index without a bound test. On failure `pos` and
  // `*value` are left as they were, since both are set after the last digit has passed.
  if (pos + n > s.size())
    return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + (c - '0');
  }
  pos += n;
  *value = v;
  return true;
}

// Moves `pos` past `c` when it is next and otherwise leaves it alone, so a caller can also use it
// for an optional character and carry on when it returns false.
bool Expect(const std::string& s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// A missing string becomes JSON null, which keeps it distinct from an empty one.
nlohmann::ordered_json Text(const std::optional<std::string>& s) {
  return s ? nlohmann::ordered_json(*s) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string IsoTime(int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  int64_t frac = ms % 1000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. Borrowing
  // one second mends it: -1 ms gives 999 and second -1, printed as 1969-12-31T23:59:59.999Z.
  if (frac < 0) {
    frac += 1000;
    --secs;
  }
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(frac));
  return out;
}

// Tries a span before `nowMs` first, then a UTC calendar time. A date such as 2026-12-23 is also
// ten characters long, but its dashes fail the all-digits test, so it falls through to the second
// form.
std::optional<int64_t> ParseEventTime(const std::string& text, int64_t nowMs) {
  if (text.size() >= 2 && text.size() <= 10 &&
      std::all_of(text.begin(), text.end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
    // At most ten characters means at most nine digits, so stoll cannot overflow, and neither can
    // the product below: 999999999 days is about 8.6e16 ms, well inside int64_t.
    const int64_t amount = std::stoll(text.substr(0, text.size() - 1));
    int64_t unit = 0;
    switch (text.back()) {
      case 's':
        unit = 1000;
        break;
      case 'm':
        unit = 60'000;
        break;
      case 'h':
        unit = 3'600'000;
        break;
      case 'd':
        unit = 86'400'000;
        break;
      // Eight bare digits such as 20261223 end up here, because their last character is taken as
      // the unit.
      default:
        return std::nullopt;
    }
    // With "90s" the result is nowMs - 90000.
    return nowMs - amount * unit;
  }
  size_t pos = 0;
  std::tm tm{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  if (!Digits(text, pos, 4, &year) || !Expect(text, pos, '-') || !Digits(text, pos, 2, &month) ||
      !Expect(text, pos, '-') || !Digits(text, pos, 2, &day))
    return std::nullopt;
  // The time of day may be left out, in which case the zeros set above make it midnight UTC.
  if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
    ++pos;
    if (!Digits(text, pos, 2, &hour) || !Expect(text, pos, ':') || !Digits(text, pos, 2, &minute))
      return std::nullopt;
    // Seconds are optional, and a fraction is accepted after seconds alone and as exactly three
    // digits: 19:05:30.250 passes, while 19:05.250 leaves text over and is refused below.
    if (Expect(text, pos, ':')) {
      if (!Digits(text, pos, 2, &second))
        return std::nullopt;
      if (Expect(text, pos, '.') && !Digits(text, pos, 3, &millis))
        return std::nullopt;
    }
  }
  // The result is ignored on purpose: with or without the Z, the time is read as UTC.
  Expect(text, pos, 'Z');
  // Comparing `pos` with the size refuses trailing text. The day is held to 31 here whatever the
  // month; the check after timegm deals with shorter months.
  if (pos != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60)
    return std::nullopt;
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC whatever the local time zone is, and normalises them in place:
  // 2026-02-30 becomes 2 March, so tm_mday changes from 30 to 2 and the next test refuses it.
  const std::time_t t = timegm(&tm);
  if (tm.tm_mday != day)  // 2026-02-30 and the like
    return std::nullopt;
  return static_cast<int64_t>(t) * 1000 + millis;
}

namespace {

// Whether a glob is well formed for fnmatch: every "[" closed by a "]" (a "]" right after "[",
// "[!" or "[^" is part of the set), and no lone "\\" at the end.
bool WellFormedGlob(const std::string& g, std::string* why) {
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i] == '\\') {
      // The escaped character is skipped along with its backslash, so the '[' in '\[' does not
      // open a set.
      if (++i == g.size()) {
        *why = "it ends in a lone '\\'";
        return false;
      }
    } else if (g[i] == '[') {
      size_t j = i + 1;
      if (j < g.size() && (g[j] == '!' || g[j] == '^'))
        ++j;
      // A ']' in first place belongs to the set and must be stepped over before the search for the
      // closing one: in "[]a]" the set ends at the last character, not at the second.
      if (j < g.size() && g[j] == ']')
        ++j;
      while (j < g.size() && g[j] != ']')
        ++j;
      if (j == g.size()) {
        *why =
            "the '[' at " + std::to_string(i + 1) + " is not closed by ']' (write '\\[' for the character)";
        return false;
      }
      // Scanning goes on after the closing bracket, so characters inside the set, another '['
      // among them, are not examined as the start of something new.
      i = j;
    }
  }
  return true;
}

}  // namespace

// Turns the options as typed into a filter, stopping at the first fault with a message that names
// the option. `*f` may be partly filled when this returns false, so use it only after true.
bool MakeEventsFilter(const EventsOptions& o, int64_t nowMs, EventsFilter* f, std::string* error) {
  *f = EventsFilter{};
  for (const std::string& g : o.names)
    if (std::string why; !WellFormedGlob(g, &why)) {
      *error = "--name: '" + engine::EscapeControls(g) + "' is not a well-formed glob: " + why;
      return false;
    }
  f->names = o.names;
  if (o.launch) {
    const std::string& l = *o.launch;
    if (l == "last") {
      // The number of the last launch is not known until the store is read, so a marker is kept
      // here and ForEachEvent looks up the real value.
      f->launch = EventsFilter::kLastLaunch;
    } else if (!l.empty() && l.size() <= 18 &&
               std::all_of(l.begin(), l.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // The limit of 18 digits keeps the value below 10^18, which fits int64_t, so stoll cannot
      // throw.
      f->launch = std::stoll(l);
    } else {
      *error = "--launch: '" + l + "' is neither a launch number (1, 2, 3, ...) nor 'last'";
      return false;
    }
  }
  // An option that was not given counts as success and leaves its bound empty, which matches()
  // takes as no limit. Both bounds are measured from the same `nowMs`, so two spans such as 3d and
  // 2d stay exactly a day apart.
  auto time = [&](const std::optional<std::string>& v, const char* option, std::optional<int64_t>* out) {
    if (!v)
      return true;
    *out = ParseEventTime(*v, nowMs);
    if (!*out) {
      *error = std::string(option) + ": '" + *v +
               "' is not a time (use 2026-12-23, 2026-12-23T19:05[:30][Z] in UTC, or a span before now "
               "such as 90s, 15m, 2h, 3d)";
      return false;
    }
    return true;
  };
  return time(o.since, "--since", &f->sinceMs) && time(o.until, "--until", &f->untilMs);
}

// Every condition that is set must hold, while among several name globs one match is enough.
// `lastLaunch` matters only when the filter carries the kLastLaunch marker.
bool EventsFilter::matches(const AnalyticsEvent& e, int64_t lastLaunch) const {
  if (launch && e.launch != (*launch == kLastLaunch ? lastLaunch : *launch))
    return false;
  if (sinceMs && e.timeMs < *sinceMs)
    return false;
  // The upper bound is exclusive and the lower one inclusive, so two listings that meet at one
  // time neither repeat nor lose an event there.
  if (untilMs && e.timeMs >= *untilMs)
    return false;
  if (!names.empty()) {
    // An event without a name cannot satisfy a glob, not even '*'; it is listed only when no name
    // filter is given.
    if (!e.name)
      return false;
    // fnmatch stops at a NUL byte; a name holding one is matched up to it.
    const bool any = std::any_of(names.begin(), names.end(), [&](const std::string& g) {
      // fnmatch returns 0 for a match. With no flags set, '*' also covers '/' and a leading dot,
      // so level*_enter accepts level12_enter and level/3_enter alike.
      return fnmatch(g.c_str(), e.name->c_str(), 0) == 0;
    });
    if (!any)
      return false;
  }
  return true;
}

bool ForEachEvent(const std::filesystem::path& file, const EventsFilter& filter,
                  const std::function<void(const AnalyticsEvent&)>& each, std::string* error) {
  // Stays 0 unless the filter asks for the last launch, and matches() does not look at it in that
  // case. The lookup has to come before the pass, because the first event already needs the
  // number.
  int64_t last = 0;
  if (filter.launch == EventsFilter::kLastLaunch && !AnalyticsStore::LastLaunch(file, &last, error))
    return false;
  return AnalyticsStore::ForEach(
      file,
      [&](const AnalyticsEvent& e) {
        if (filter.matches(e, last))
          each(e);
      },
      error);
}

bool ReadEvents(const std::filesystem::path& dataDir, const EventsFilter& filter,
                std::vector<AnalyticsEvent>* out, std::string* note, std::string* error) {
  // Cleared before anything can return, so a reused vector never keeps events of an earlier call.
  out->clear();
  const std::filesystem::path file = AnalyticsStore::FileIn(dataDir);
  std::error_code ec;
  // A data folder without a store is not a failure: the result is an empty list, true, and the
  // explanation in `*note`.
  if (!std::filesystem::exists(file, ec)) {
    *note = "no analytics events recorded yet (" + file.string() + " does not exist)";
    return true;
  }
  return ForEachEvent(
      file, filter, [&](const AnalyticsEvent& e) { out->push_back(e); }, error);
}

// Returns 2 for bad options, 1 when reading or writing fails and 0 otherwise, also when there is
// no store yet. Messages go to `err`, so `out` carries nothing but the listing and can be piped.
int RunEventsCommand(const std::filesystem::path& dataDir, const EventsOptions& options, std::ostream& out,
                     std::ostream& err) {
  EventsFilter filter;
  std::string error, note;
  if (!MakeEventsFilter(options, UnixMs(), &filter, &error)) {
    err << "mirrorshot events: " << error << '\n';
    return 2;
  }
  const std::filesystem::path file = AnalyticsStore::FileIn(dataDir);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    err << "no analytics events recorded yet (" << file.string() << " does not exist)\n";
    return 0;
  }
  // The header comes before the first event, so a CSV listing that matches nothing still has its
  // column line. A missing store returns earlier and writes none.
  if (options.format == EventsFormat::Csv)
    out << "sequence,time,launch,vendor,name,param\r\n";
  // One event at a time from the store to the output: a long history is never held at once.
  int64_t listed = 0;
  const bool read = ForEachEvent(
      file, filter,
      [&](const AnalyticsEvent& e) {
        ++listed;
        switch (options.format) {
          case EventsFormat::Json: {
            nlohmann::ordered_json j;
            j["sequence"] = e.sequence;
            j["time"] = IsoTime(e.timeMs);
            j["launch"] = e.launch;
            j["vendor"] = e.vendor;
            j["name"] = Text(e.name);
            // The stored string is kept exactly as it is beside the parsed `params`, because the
            // object drops repeated keys.
            j["param"] = e.param;
            nlohmann::ordered_json params = nlohmann::ordered_json::object();
            for (const auto& [k, v] : ParseEventParams(e.param))
              if (!params.contains(
                      k))  // the first of two pairs with one key wins, as EventParamValue reads it
                params[k] = Text(v);
            j["params"] = std::move(params);
            // Indent -1 keeps the object on one line. The replace handler turns invalid UTF-8 into
            // U+FFFD; the default handler would throw and end the listing at that event.
            out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
            break;
          }
          case EventsFormat::Csv:
            // CSV has no null, so an event without a name gets an empty field here, while JSON
            // shows null and text shows (none).
            out << e.sequence << ',' << IsoTime(e.timeMs) << ',' << e.launch << ',' << CsvField(e.vendor)
                << ',' << CsvField(e.name.value_or("")) << ',' << CsvField(e.param) << "\r\n";
            break;
          case EventsFormat::Text:
            // Tabs separate the columns and a line break ends the event, so the free-text values
            // pass through Escape to keep such characters in them from breaking the layout.
            out << e.sequence << '\t' << IsoTime(e.timeMs) << '\t' << e.launch << '\t' << Escape(e.vendor)
                << '\t' << (e.name ? Escape(*e.name) : std::string("(none)")) << '\t' << Escape(e.param)
                << '\n';
            break;
        }
      },
      &error);
  // Flushing before the stream is tested brings out write errors still hidden in the buffer, such
  // as a full disk.
  out.flush();
  if (!read) {
    err << error << '\n';
    return 1;
  }
  if (!out) {
    err << "cannot write the event list\n";
    return 1;
  }
  // Applies to a launch given by number; 'last' is taken from the store itself and needs no such
  // hint.
  if (listed == 0 && filter.launch && *filter.launch != EventsFilter::kLastLaunch) {
    // A launch that is not in the store: say which are, so an empty list is not mistaken for
    // a launch without events.
    std::set<int64_t> launches;
    // A second pass without the filter, so that --name, --since or --until cannot hide a launch
    // that is recorded.
    if (!AnalyticsStore::ForEach(
            file, [&](const AnalyticsEvent& e) { launches.insert(e.launch); }, &error)) {
      err << error << '\n';
      return 1;
    }
    // When the launch is recorded and the other conditions left nothing, the empty list is the
    // right answer and no message is written.
    if (launches.count(*filter.launch) == 0) {
      // The set is sorted and free of duplicates, so the numbers have no gap exactly when last -
      // first + 1 equals the count. 3, 4, 5 gives 3 and prints "3 to 5"; 1, 2, 5 gives 5 against a
      // count of 3 and is listed in full.
      std::string recorded;
      if (launches.empty())
        recorded = "none";
      else if (*launches.rbegin() - *launches.begin() + 1 == static_cast<int64_t>(launches.size()))
        recorded = launches.size() == 1
                       ? std::to_string(*launches.begin())
                       : std::to_string(*launches.begin()) + " to " + std::to_string(*launches.rbegin());
      else
        for (int64_t l : launches)
          recorded += (recorded.empty() ? "" : ", ") + std::to_string(l);
      err << "no events of launch " << *filter.launch << "; launches recorded: " << recorded << '\n';
    }
  }
  return 0;
}

namespace {

// The options are bound to the fields of `o` by reference and filled during parsing, so `o` must
// outlive the parse.
void AddFilterOptions(CLI::App* cmd, EventsOptions& o) {
  cmd->add_option("--name", o.names,
                  "keep events whose name matches this glob (repeatable), e.g. 'level*_enter'");
  cmd->add_option("--launch", o.launch,
                  "keep the events of one launch: its number (launches count from 1), or 'last'");
  cmd->add_option("--since", o.since,
                  "keep events at or after TIME (UTC 2026-12-23T19:05, or 90s/15m/2h/3d ago)");
  cmd->add_option("--until", o.until, "keep events before TIME (same forms as --since)");
}

}  // namespace

void RegisterEventsCommands(CommandTable& table) {
  // Shared by the two lambdas below: parsing writes to it and the run reads it, both after this
  // function has returned, so the captured pointers have to keep it alive.
  auto o = std::make_shared<EventsOptions>();
  CommandEntry events;
  events.words = {"events"};
  events.help = "list the recorded analytics events in order (reads only)";
  events.addOptions = [o](CLI::App& cmd) {
    CLI::Option* json = cmd.add_flag_callback(
        "--json", [o] { o->format = EventsFormat::Json; },
        "one JSON object a line, with the parameters as an object beside the exact string");
    // The exclusion makes --json together with --csv a parse error, instead of letting the later
    // callback silently decide the format.
    cmd.add_flag_callback(
           "--csv", [o] { o->format = EventsFormat::Csv; }, "CSV with a header line")
        ->excludes(json);
    AddFilterOptions(&cmd, *o);
  };
  events.run = [o](const CommonOptions&, AppContext* ctx) {
    return RunEventsCommand(ctx->dataDir(), *o, std::cout, std::cerr);
  };
  events.readOnly = true;
  table.add(std::move(events));

  // The report has its own options object, so filters parsed for one command do not show up in the
  // other.
  auto r = std::make_shared<EventsReportOptions>();
  CommandEntry report;
  report.words = {"events", "report"};
  report.help =
      "summary of the events: level funnel, ads per placement and network, interstitials per board (reads "
      "only)";
  report.addOptions = [r](CLI::App& cmd) {
    AddFilterOptions(&cmd, r->filter);
    cmd.add_option("--html", r->html, "write the summary as one self-contained HTML page with charts");
    cmd.add_option("--adcfg", r->adcfg,
                   "ad configuration that names the placements (default: the data folder's stored copy, else "
                   "the shipped one)");
    cmd.add_option(
        "--clickhouse", r->clickhouse,
        "compute the report in ClickHouse over every install (http://HOST:PORT/; the user from "
        "--clickhouse-credentials or MIRRORSHOT_CLICKHOUSE_USER and MIRRORSHOT_CLICKHOUSE_PASSWORD)");
    cmd.add_option("--clickhouse-credentials", r->clickhouseCredentials,
                   "file of the ClickHouse user for --clickhouse (MIRRORSHOT_CLICKHOUSE_USER=... and "
                   "MIRRORSHOT_CLICKHOUSE_PASSWORD=... lines, readable by its owner only)")
        ->type_name("FILE");
    cmd.add_option("--ecpm", r->ecpm, "estimated revenue per thousand shows of a network (repeatable)")
        ->type_name("NETWORK=VALUE");
    cmd.add_option("SOURCE", r->sources,
                   "data folders or analytics.sqlite files, one per player (default: the data folder)");
  };
  report.run = [r](const CommonOptions&, AppContext* ctx) {
    return RunEventsReport(ctx->dataDir(), ctx->assetsDir(), *r, std::cout, std::cerr);
  };
  report.readOnly = true;
  table.add(std::move(report));
}

// All options and sources are checked before any event is read, apart from the ClickHouse ones,
// which are checked just before their query. Returns 2 for bad input, 1 for a failed read, query
// or write, and 0 otherwise.
int RunEventsReport(const std::filesystem::path& dataDir, const std::filesystem::path& assetsDir,
                    const EventsReportOptions& o, std::ostream& out, std::ostream& err) {
  EventsFilter filter;
  std::string error;
  if (!MakeEventsFilter(o.filter, UnixMs(), &filter, &error)) {
    err << "mirrorshot events report: " << error << '\n';
    return 2;
  }
  std::vector<std::filesystem::path> stores;
  std::error_code ec;
  for (const auto& s : o.sources) {
    // A folder stands for the store inside it, and any other path is taken as the store file
    // itself. One missing source ends the command, so a report never quietly leaves out a player
    // who was named.
    const auto file = std::filesystem::is_directory(s, ec) ? AnalyticsStore::FileIn(s) : s;
    if (!std::filesystem::is_regular_file(file, ec)) {
      err << "mirrorshot events report: no analytics store at " << file.string() << '\n';
      return 2;
    }
    stores.push_back(file);
  }
  ReportContext ctx;
  // Board files only supply names, so a failure to load them is reported and the report goes on
  // without them.
  try {
    for (const game::Board& b : game::BoardLoader::LoadFolder(assetsDir / "boards"))
      ctx.boards.push_back(b.file);
  } catch (const std::exception& e) {
    err << "mirrorshot events report: boards not named (" << e.what() << ")\n";
  }
  // The placements are named by --adcfg, else by the stored copy of the data folder (the first
  // folder named, or the data folder), else by the shipped file.
  std::optional<std::string> text;
  std::string adcfgName;
  std::string why;
  if (o.adcfg) {
    text = engine::TextFile::Read(*o.adcfg, 1024 * 1024, &why);
    adcfgName = o.adcfg->string();
    if (!text)
      error = adcfgName + " " + why;
  } else {
    // When the sources are all plain files there is no folder to look in, and the data folder's
    // own copy names the placements.
    std::filesystem::path folder = dataDir;
    for (const auto& s : o.sources)
      if (std::filesystem::is_directory(s, ec)) {
        folder = s;
        break;
      }
    const AdDocumentChoice choice = ChooseAdDocument(folder, assetsDir / "StreamingAssets" / "adcfg.json");
    text = choice.text;
    adcfgName = choice.origin;
    error = choice.error;
  }
  // Missing placement names are fatal only when --adcfg asked for a particular document; with the
  // default choice the report continues after the message.
  if (!text || !ctx.addAdConfig(*text, adcfgName, &error)) {
    err << "mirrorshot events report: placements not named (" << error << ")\n";
    if (o.adcfg)
      return 2;
  }

  std::map<std::string, double> ecpm;
  for (const std::string& v : o.ecpm) {
    const size_t eq = v.find('=');
    char* end = nullptr;
    const double value = eq == std::string::npos ? 0 : std::strtod(v.c_str() + eq + 1, &end);
    // The test for a missing '=' comes first because `end` is still null then and must not be
    // dereferenced. Refused are "=2" (no network), "net=" (no number) and "net=2x" (text left
    // over); writing !(value >= 0) instead of value < 0 also catches NaN.
    if (eq == std::string::npos || eq == 0 || end == v.c_str() + eq + 1 || *end != '\0' || !(value >= 0) ||
        value > 1e6) {
      err << "mirrorshot events report: --ecpm '" << v
          << "' is not NETWORK=VALUE (the value per thousand shows, 0 to 1000000)\n";
      return 2;
    }
    // When a network is given twice, the later value replaces the earlier one.
    ecpm[v.substr(0, eq)] = value;
  }

  EventsReport report;
  if (o.clickhouseCredentials && !o.clickhouse) {
    err << "mirrorshot events report: --clickhouse-credentials goes with --clickhouse\n";
    return 2;
  }
  if (o.clickhouse) {
    // Options that cannot apply are refused rather than ignored, so nobody takes a report over
    // every install for a filtered one.
    if (!o.sources.empty() || !o.filter.names.empty() || o.filter.launch) {
      err << "mirrorshot events report: --clickhouse reads every install from the collector; SOURCE, --name "
             "and --launch do not apply (--since and --until do)\n";
      return 2;
    }
    // The user comes from the credentials file, else from the environment, else from the
    // address itself; a password is never needed on the command line.
    std::optional<ClickHouseLogin> login;
    if (o.clickhouseCredentials) {
      ClickHouseLogin l;
      if (!ReadClickHouseCredentials(*o.clickhouseCredentials, &l, &error)) {
        err << "mirrorshot events report: --clickhouse-credentials: " << error << '\n';
        return 2;
      }
      login = std::move(l);
    } else if (const char* user = std::getenv("MIRRORSHOT_CLICKHOUSE_USER"); user && *user) {
      // A user without a password variable is passed on with an empty password. An unset or empty
      // user leaves `login` empty.
      const char* password = std::getenv("MIRRORSHOT_CLICKHOUSE_PASSWORD");
      login = ClickHouseLogin{user, password ? password : ""};
    }
    if (!BuildClickHouseReport(*o.clickhouse, login, filter, ctx, &report, &error)) {
      err << "mirrorshot events report: " << error << '\n';
      return 1;
    }
  } else {
    // Each store is read once, one event at a time, into the report: no copy of the events.
    EventsReportBuilder builder(ctx);
    // Summed over all the stores read, and put into the report after the builder has finished.
    UploadCounts upload;
    // Feeds one store to the builder and adds its upload counts. beginSource has to come before
    // the store's events, so that the builder can tell one player's events from the next. On
    // false, `error` holds the reason.
    auto readStore = [&](const std::filesystem::path& file) {
      builder.beginSource();
      UploadCounts c;
      if (!ForEachEvent(
              file, filter, [&](const AnalyticsEvent& e) { builder.add(e); }, &error) ||
          !AnalyticsStore::ReadUploadCounts(file, &c, &error))
        return false;
      upload.queued += c.queued;
      upload.sent += c.sent;
      upload.setAside += c.setAside;
      upload.dropped += c.dropped;
      return true;
    };
    // Sources that were named are all in `stores` by now, so an empty list means none were given
    // and the data folder's store is used. The loop below then has nothing to do.
    if (stores.empty()) {
      const auto file = AnalyticsStore::FileIn(dataDir);
      if (!std::filesystem::exists(file, ec)) {
        err << "no analytics events recorded yet (" << file.string() << " does not exist)\n";
        // readStore is not run for a missing store, so the source is opened here, and an empty
        // report is still written.
        builder.beginSource();
      } else if (!readStore(file)) {
        err << error << '\n';
        return 1;
      }
    }
    for (const auto& file : stores) {
      if (!readStore(file)) {
        err << error << '\n';
        return 1;
      }
    }
    report = builder.finish();
    // Set after finish(), whose result replaces the whole report and would overwrite counts stored
    // earlier.
    report.upload = upload;
  }
  // The values must be in place before estimateRevenue runs. Both ways of building the report meet
  // here, so --ecpm applies to ClickHouse reports too.
  report.ecpm = std::move(ecpm);
  report.estimateRevenue();
  if (!o.html) {
    // Names in the report (placements, networks, boards) come from players' files.
    std::ostringstream text;
    report.writeText(text);
    // The finished text is escaped as a whole, which covers every name in it at once; the variant
    // that keeps lines leaves the report's own line breaks standing.
    out << engine::EscapeControlsKeepLines(text.str());
    out.flush();
    return out ? 0 : 1;
  }
  std::ofstream page(*o.html, std::ios::binary | std::ios::trunc);
  report.writeHtml(page, "mirrorshot events report");
  // Closing writes out the buffer, so the test below sees a failed open, a failed write and a
  // failed final flush alike.
  page.close();
  if (!page) {
    err << "mirrorshot events report: cannot write " << o.html->string() << '\n';
    return 1;
  }
  out << "wrote " << o.html->string() << " (" << report.events << " events, " << report.levels.size()
      << " boards, " << report.ads.size() << " ad rows)\n";
  return 0;
}

// Shorthand for a listing without filters, as JSON lines or as text.
int RunEventsCommand(const std::filesystem::path& dataDir, bool json, std::ostream& out, std::ostream& err) {
  EventsOptions o;
  o.format = json ? EventsFormat::Json : EventsFormat::Text;
  return RunEventsCommand(dataDir, o, out, err);
}

}  // namespace app
