// The object templates the level scene spawns at run time: the bullet and its explosion.
#pragma once

#include "engine/Prefab.h"

namespace game {

class Templates {
 public:
  static constexpr float kBulletRadius = 0.15f;

  // A bullet (trigger sphere on the ray-cast-ignoring layer, bouncing off walls and mirrors).
  static engine::PrefabRef Bullet();
  // The explosion left at a killed enemy; it removes itself once played.
  static engine::PrefabRef Explosion();
};

}  // namespace game
