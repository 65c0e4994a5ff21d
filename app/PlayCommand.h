// `mirrorshot play`: the game in a window or headless, on an installed platform.
#pragma once

#include "app/AppContext.h"
#include "app/AppOptions.h"

namespace app {

// Plays: a window where a display exists, else headless (autoplaying the first five boards
// when no window was asked for explicitly). Answers the exit code.
int RunPlay(AppContext& ctx, const PlayOptions& options);
}  // namespace app
