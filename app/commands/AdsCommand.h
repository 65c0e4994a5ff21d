// `mirrorshot ads status`: the ad mediation inspector's report of the last play run (placements,
// play models, every controller's network, unit id, state, load date and age, shows left and last
// error, per network requests, fills and fill rate, and the level-end pacing), which every play run
// saves in the data folder when it ends. The window shows the same report live with F2.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace app {

class CommandTable;

// The file in the data folder that holds the last run's report.
std::filesystem::path AdsStatusFile(const std::filesystem::path& dataDir);
// Writes the current report (the SDK's inspector) there; false when it cannot be written.
bool SaveAdsStatus(const std::filesystem::path& dataDir);
// Prints the saved report: 0, or 1 with a hint when no play run has saved one yet.
int RunAdsStatus(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

// Adds `ads` with `status` to the table.
void RegisterAdsCommands(CommandTable& table);

}  // namespace app
