// The shooter's component: spawns bullets at the shooter's pose.
#pragma once

#include "engine/Component.h"
#include "engine/Prefab.h"

namespace engine {
class GameObject;
}

namespace game {

class Player : public engine::Component {
 public:
  engine::PrefabRef bullet;  // the bullet template

  // Creates one bullet at the shooter's world position and rotation, at the scene root.
  engine::GameObject* Spawn();
};

}  // namespace game
