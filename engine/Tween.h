// Value animation: turns an object by whole-turn amounts per axis over a duration. Each amount is
// multiplied by 360 and added to the current Euler angles; the turn lands exactly on the target.
// A new turn started while one runs continues from the running turn's target.
#pragma once

#include "engine/Math.h"

namespace engine {

class GameObject;

class Tween {
 public:
  static void RotateBy(GameObject& object, Vec3 turns, float duration);
  // True while a turn of this object is running.
  static bool IsRotating(const GameObject& object);
};

}  // namespace engine
