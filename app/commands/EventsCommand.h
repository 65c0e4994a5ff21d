// `mirrorshot events`: lists the recorded analytics events in order, one a line, as text, JSON
// lines or CSV, filtered by name, launch and time; `events report` summarises them (see
// EventsReport.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/host/AnalyticsStore.h"

namespace app {

enum class EventsFormat { Text, Json, Csv };

// The filter options as typed on the command line.
struct EventsOptions {
  EventsFormat format = EventsFormat::Text;
  std::vector<std::string> names;     // --name GLOB (repeatable): an event matching any is kept
  std::optional<std::string> launch;  // --launch N|last
  std::optional<std::string> since;   // --since TIME: events at or after
  std::optional<std::string> until;   // --until TIME: events before
};

// The filter the options stand for.
struct EventsFilter {
  std::vector<std::string> names;
  std::optional<int64_t> launch;  // kLastLaunch: the latest launch of the store
  std::optional<int64_t> sinceMs;
  std::optional<int64_t> untilMs;
  static constexpr int64_t kLastLaunch = -1;

  // Whether `e` passes; `lastLaunch` is the store's latest launch number.
  bool matches(const AnalyticsEvent& e, int64_t lastLaunch) const;
};

// A time of --since/--until, in milliseconds since 1970 (UTC): "2026-12-23", "2026-12-23T19:05",
// "2026-12-23T19:05:30", optionally with ".mmm" and "Z" (times are UTC; a space may stand for
// "T"), or a span before `nowMs`: "90s", "15m", "2h", "3d". None for anything else.
std::optional<int64_t> ParseEventTime(const std::string& text, int64_t nowMs);

// The filter of `options`; false with `error` naming the option and the value at fault.
bool MakeEventsFilter(const EventsOptions& options, int64_t nowMs, EventsFilter* filter, std::string* error);

// "2026-12-23T05:00:35.123Z".
std::string IsoTime(int64_t ms);

// Reads the events of `dataDir`'s store that pass `filter`. A data folder without a store has no
// events (true, with a note on `note`); false with `error` when the store cannot be read.
bool ReadEvents(const std::filesystem::path& dataDir, const EventsFilter& filter,
                std::vector<AnalyticsEvent>* out, std::string* note, std::string* error);

// Calls `each` with the events of a store file that pass `filter`, in order, one at a time.
bool ForEachEvent(const std::filesystem::path& file, const EventsFilter& filter,
                  const std::function<void(const AnalyticsEvent&)>& each, std::string* error);

// Prints the events of `dataDir`'s analytics store to `out`. Text: "sequence<TAB>time<TAB>launch<TAB>
// vendor<TAB>name<TAB>parameter string" with backslash, tab, line breaks and other control
// characters escaped (\\, \t, \n, \r, \xHH) and a none name as "(none)". JSON: one object a line
// with the texts exact, "param" the parameter string as stored and "params" its pairs as an
// object. CSV: a header line, then RFC 4180 records. Answers the exit code: 0; 1 when the store
// cannot be read; 2 for a bad option value (the fault on `err`). A data folder without a store
// has no events (a note on `err`, exit 0). Reads only: nothing in the data folder changes.
int RunEventsCommand(const std::filesystem::path& dataDir, const EventsOptions& options, std::ostream& out,
                     std::ostream& err);
// The options of `events report`.
struct EventsReportOptions {
  EventsOptions filter;                        // --name, --launch, --since, --until
  std::optional<std::filesystem::path> html;   // --html FILE: write the page there
  std::optional<std::filesystem::path> adcfg;  // --adcfg FILE: ad configuration naming the placements
  std::vector<std::filesystem::path> sources;  // data folders or store files, one per player
  std::optional<std::string> clickhouse;       // --clickhouse URL: the collector's ClickHouse instead
  std::optional<std::filesystem::path> clickhouseCredentials;  // --clickhouse-credentials FILE (0600)
  std::vector<std::string> ecpm;                               // --ecpm NETWORK=VALUE (repeatable)
};

class CommandTable;

// Adds `events` and `events report` to the table.
void RegisterEventsCommands(CommandTable& table);

// `mirrorshot events report`: the summary of the events of each source (default: the store of
// `dataDir`), as text on `out` or, with --html, as a page in that file. Board names come from
// `assetsDir`/boards, placements from the shipped ad configuration unless --adcfg names one.
// Answers 0; 1 when a store cannot be read or the page cannot be written; 2 for a bad option or
// a missing source. Reads only.
int RunEventsReport(const std::filesystem::path& dataDir, const std::filesystem::path& assetsDir,
                    const EventsReportOptions& options, std::ostream& out, std::ostream& err);

// The same, unfiltered, as text or JSON lines.
int RunEventsCommand(const std::filesystem::path& dataDir, bool json, std::ostream& out, std::ostream& err);

}  // namespace app
