// The aim-line rule: from a start ray, cast up to `reflections` times within a total length
// budget, bouncing off objects tagged "Mirror" and ending on anything else. The aim line draws
// it every frame and the solver searches mirror turns with it, so both see the same path.
#pragma once

#include <vector>

#include "engine/Math.h"
#include "engine/Physics.h"

namespace engine {
class Collider;
}

namespace game {

struct AimPath {
  std::vector<engine::Vec3> points;        // 1 + number of passes run
  std::vector<engine::Collider*> mirrors;  // mirror colliders bounced off, in order
  engine::Collider* end = nullptr;         // the collider that ended the line (not a mirror), if any
  engine::Ray lastRay{};                   // the ray of the pass after the last hit
  engine::RaycastHit lastHit{};            // the latest hit
  bool hitSomething = false;               // at least one cast hit
  bool outOfReach = false;                 // the length budget ended the line in mid-air

  // True when the line ended on an object tagged "Enemy".
  bool endsOnEnemy() const;
};

class AimTrace {
 public:
  // Traces the line from `start` (unit direction) against the default ray-cast layers, the
  // mirrors' press areas left out.
  static void Trace(const engine::Physics& physics, const engine::Ray& start, int reflections,
                    float maxLength, AimPath& out);
};

}  // namespace game
