// `mirrorshot events [--json]`: lists the recorded analytics events in order, one a line.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace app {

// Prints the events of `dataDir`'s analytics store to `out`: as text, "sequence<TAB>time<TAB>
// vendor<TAB>name<TAB>parameter string" with backslash, tab, line breaks and other control
// characters escaped (\\, \t, \n, \r, \xHH) and a none name as "(none)"; with `json`, one JSON
// object a line, texts exact. Answers the exit code: 0, or 1 with the fault on `err`. A data
// folder without a store has no events (a note on `err`, exit 0).
int RunEventsCommand(const std::filesystem::path& dataDir, bool json, std::ostream& out, std::ostream& err);

}  // namespace app
