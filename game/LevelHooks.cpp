// Forwards the level manager's hooks to the SDK facade.
#include "game/LevelHooks.h"

#include "engine/Log.h"

namespace game {

void LevelHooks::Start(engine::GameObject* /*gameObject*/, const std::string& level, int32_t /*levelNum*/,
                       const std::string& /*userLevel*/) {
  engine::Log::get().info("level start " + level);
}

void LevelHooks::Success(engine::GameObject* /*gameObject*/, const std::string& level, int32_t /*levelNum*/,
                         const std::optional<std::string>& /*duration*/, const std::string& /*userLevel*/,
                         bool /*ifShowAd*/) {
  engine::Log::get().info("level success " + level);
}

}  // namespace game
