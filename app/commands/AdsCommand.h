// `mirrorshot ads status`: the ad mediation status report of the last play run (placements,
// play models, every controller's network, unit id, state, load date and age, shows left and last
// error, per network the SDK's and the network's numbers, and the level-end pacing), which every
// play run saves in the data folder when it ends; `--json` prints the same report as JSON and
// `--check` sets its numbers beside the run's analytics events. The window shows the same report
// live with F2.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace app {

class CommandTable;

// The file in the data folder that holds the last run's report (JSON).
std::filesystem::path AdsStatusFile(const std::filesystem::path& dataDir);
// Writes the current report (the SDK's ad status report) there; false when it cannot be written.
bool SaveAdsStatus(const std::filesystem::path& dataDir);

enum class AdsStatusFormat { Text, Json, Check };
// Prints the saved report: 0, or 1 with a hint when no play run has saved one yet. `Check`
// prints the agreement of the report's numbers with the events of the run's launch and answers
// 1 when they disagree.
int RunAdsStatus(const std::filesystem::path& dataDir, AdsStatusFormat format, std::ostream& out,
                 std::ostream& err);

// `mirrorshot ads explain`: for the game-box document in force and the stored countdown, which of
// the next `levels` level ends would show the level-end interstitial and why the others would not
// (below the lowest level, counting down, cooling), assuming a fresh launch, an ad loaded at every
// level end and `secondsPerLevel` between level ends.
int RunAdsExplain(const std::filesystem::path& dataDir, int levels, double secondsPerLevel, std::ostream& out,
                  std::ostream& err);

// Adds `ads` with `status` and `explain` to the table.
void RegisterAdsCommands(CommandTable& table);

}  // namespace app
