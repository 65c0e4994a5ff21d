// The placements of the game, named by the constants the game and its boot object use.
#include "game/AdPlacements.h"

#include "game/HintButton.h"
#include "sdk/Adcontrol.h"
#include "sdk/KEMBManager.h"

namespace game {

const std::vector<Kemb::KEMBRequiredPlacement>& AdPlacements() {
  static const std::vector<Kemb::KEMBRequiredPlacement> list{
      {Kemb::KEMBManager::AD_LEVELEND_INTERTISITIAL, "Interstitial",
       "the level end (LevelHooks: the interstitial after a win, as the pacing allows)"},
      {HintButton::kPlacement, "RewardVideo",
       "the Hint button (HintButton: the rewarded video before a hint)"},
      {Kemb::Adcontrol::BANNER_PLACEMENT, "Banner", "the banner of every scene (the boot object, Adcontrol)"},
  };
  return list;
}

}  // namespace game
