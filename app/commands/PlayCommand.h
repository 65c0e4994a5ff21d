// `mirrorshot play`: the game in a window or headless.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "adclients/AdScenario.h"
#include "app/AppContext.h"
#include "app/AppOptions.h"

namespace app {

class CommandTable;

// A usage fault of the play options (such as --headless with nothing to end the run), or none.
std::optional<std::string> CheckPlayOptions(const PlayOptions& options);

// Plays: a window where a display exists, else headless. Without a display (and without
// --headless) the built-in player plays --levels boards (default five) and says why there is no
// window; unless --data-dir was given it plays on a throw-away data folder. Sets up the process
// (AppContext) itself and answers the exit code.
// The scenario of `--ad-scenario`: the file named, or the shipped scenario of that name
// (assets/scenarios/NAME.json); none with `error` naming the file and the fault.
std::optional<engine::adclients::AdScenario> LoadAdScenario(const std::string& nameOrFile,
                                                            const std::filesystem::path& assetsDir,
                                                            std::string* error);

int RunPlay(const CommonOptions& common, const PlayOptions& options);
// Plays on an installed platform: in a window when `window`, else headless.
int RunPlay(AppContext& ctx, const PlayOptions& options, bool window, bool showLogPath = true);

// Adds `play`, the default command, to the table.
void RegisterPlayCommand(CommandTable& table);

}  // namespace app
