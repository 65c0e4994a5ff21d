// The ad placements this game shows, in one list: each with its ad type and the place in the game
// that shows it. `config check` and `config refresh` hold every ad document against it, so a
// document that would leave one of them empty is caught before it ships or is stored.
#pragma once

#include <vector>

#include "sdk/KEMBConfigSchema.h"

namespace game {

// The level-end interstitial, the hint's rewarded video and the banner.
const std::vector<Kemb::KEMBRequiredPlacement>& AdPlacements();

}  // namespace game
