// Forwards the level manager's hooks to the SDK facade.
#include "game/LevelHooks.h"

#include "sdk/KEMBManager.h"

namespace game {

// Passes both level events straight on to the static KEMBManager calls, with the arguments in the
// order they came. No state is kept and nothing is checked here, so an empty duration goes on as
// an empty optional.
void LevelHooks::Start(engine::GameObject* gameObject, const std::string& level, int32_t levelNum,
                       const std::string& userLevel) {
  Kemb::KEMBManager::levelStart(gameObject, level, levelNum, userLevel);
}

void LevelHooks::Success(engine::GameObject* gameObject, const std::string& level, int32_t levelNum,
                         const std::optional<std::string>& duration, const std::string& userLevel,
                         bool ifShowAd) {
  Kemb::KEMBManager::levelSuccess(gameObject, level, levelNum, duration, userLevel, ifShowAd);
}

}  // namespace game
