// The level manager's two calls into the SDK's level hooks, in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class GameObject;
}

namespace game {

class LevelHooks {
 public:
  // KEMBManager::levelStart(gameObject, level, levelNum, user_level).
  static void Start(engine::GameObject* gameObject, const std::string& level, int32_t levelNum,
                    const std::string& userLevel);
  // KEMBManager::levelSuccess(gameObject, level, levelNum, duration, user_level, ifShowAd).
  static void Success(engine::GameObject* gameObject, const std::string& level, int32_t levelNum,
                      const std::optional<std::string>& duration, const std::string& userLevel,
                      bool ifShowAd);
};

}  // namespace game
