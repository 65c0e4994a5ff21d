// The events report computed by SQL in the collector's ClickHouse over every install: the same
// definitions as the report over local stores (EventsReportBuilder), so both give the same numbers
// on the same events. Each install counts as one player. Only numbers the report itself makes go
// into the SQL (times of --since/--until, the number of boards, a day number); nothing typed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/commands/EventsCommand.h"
#include "app/report/EventsReport.h"

namespace app {

// The user ClickHouse is asked as (a read-only one is enough); sent in the Authorization header,
// never in the address.
struct ClickHouseLogin {
  std::string user;
  std::string password;
};

// Reads a credentials file: lines MIRRORSHOT_CLICKHOUSE_USER=... and
// MIRRORSHOT_CLICKHOUSE_PASSWORD=... (blank lines and # comments skipped). The file must be the
// caller's to read only (no access for group or others, as tools/collector writes it). False with
// `error` (which never holds the password).
bool ReadClickHouseCredentials(const std::filesystem::path& file, ClickHouseLogin* out, std::string* error);

// Fills `out` from ClickHouse at `url` (http[s]://HOST:PORT/) for the events that pass the time
// bounds of `filter`, asking as `login` when given, else as the user of the address
// (http://USER:PASSWORD@HOST:PORT/ still works). False with `error` when a query fails; no
// message holds the password or the user information of the address.
bool BuildClickHouseReport(const std::string& url, const std::optional<ClickHouseLogin>& login,
                           const EventsFilter& filter, const ReportContext& ctx, EventsReport* out,
                           std::string* error);
bool BuildClickHouseReport(const std::string& url, const EventsFilter& filter, const ReportContext& ctx,
                           EventsReport* out, std::string* error);

}  // namespace app
