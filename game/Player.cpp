// Bullet spawning.
#include "game/Player.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace game {

// Creates a bullet from the template at this object's pose, or returns null when no template is
// set.
engine::GameObject* Player::Spawn() {
  if (!bullet)
    return nullptr;
  return world().Instantiate(*bullet, transform().position(), transform().rotation());
}

}  // namespace game
