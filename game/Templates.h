// The object templates the level scene spawns at run time: the bullet and its explosion.
#pragma once

#include "engine/Prefab.h"

namespace game {

class Templates {
 public:
  static constexpr float kBulletRadius = 0.2f;
  // Slower than the component's default of 5: a bullet turns up to one frame's travel before a
  // surface, and over several bounces that offset adds up; 3.5 keeps five bounces on target.
  static constexpr float kBulletSpeed = 3.5f;

  // A bullet (trigger sphere on the ray-cast-ignoring layer, bouncing off walls and mirrors).
  static engine::PrefabRef Bullet();
  // The explosion left at a killed enemy; it removes itself once played.
  static engine::PrefabRef Explosion();
};

}  // namespace game
