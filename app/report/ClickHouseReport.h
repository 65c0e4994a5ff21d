// The events report computed by SQL in the collector's ClickHouse over every install: the same
// definitions as the report over local stores (EventsReportBuilder), so both give the same numbers
// on the same events. Each install counts as one player. Only numbers the report itself makes go
// into the SQL (times of --since/--until, the number of boards, a day number); nothing typed.
#pragma once

#include <string>

#include "app/commands/EventsCommand.h"
#include "app/report/EventsReport.h"

namespace app {

// Fills `out` from ClickHouse at `url` (http[s]://USER:PASSWORD@HOST:PORT/, a read-only user is
// enough) for the events that pass the time bounds of `filter`. False with `error` (the address
// shown without its password) when a query fails.
bool BuildClickHouseReport(const std::string& url, const EventsFilter& filter, const ReportContext& ctx,
                           EventsReport* out, std::string* error);

}  // namespace app
