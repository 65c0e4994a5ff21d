// The aim-line trace shared by Reflection and the solver.
#include "game/AimTrace.h"

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "game/GameConstants.h"

namespace game {

// Follows a ray from mirror to mirror and records the path in the caller's AimPath. Trace resets
// that path first, so one object can serve many calls, but lastHit keeps its old value and counts
// only when hitSomething is set. endsOnEnemy then judges the end collider Trace left.
bool AimPath::endsOnEnemy() const {
  return end && end->gameObject().CompareTag(kTagEnemy);
}

void AimTrace::Trace(const engine::Physics& physics, const engine::Ray& start, int reflections,
                     float maxLength, AimPath& out) {
  out.points.clear();
  out.mirrors.clear();
  out.end = nullptr;
  out.hitSomething = false;
  out.outOfReach = false;
  out.lastRay = start;
  out.points.push_back(start.origin);
  if (reflections < 1)
    return;
  engine::Ray ray = start;
  float remaining = maxLength;
  for (int i = 0; i < reflections; ++i) {
    engine::RaycastHit hit;
    if (physics.Raycast(ray, hit, remaining, kAimLayerMask)) {
      out.hitSomething = true;
      out.lastHit = hit;
      out.points.push_back(hit.point);
      const float d = engine::Distance(ray.origin, hit.point);
      ray = {hit.point, engine::Reflect(ray.direction, hit.normal)};
      out.lastRay = ray;
      if (!hit.collider->gameObject().CompareTag(kTagMirror)) {
        out.end = hit.collider;
        break;
      }
      out.mirrors.push_back(hit.collider);
      remaining -= d;
    } else {
      // Nothing ahead: the line runs out its budget; later passes repeat this end point.
      out.points.push_back(ray.at(remaining));
      // Neither ray nor remaining changes here, so a miss on pass 2 of 5 still gives 6 points, the
      // last four equal.
      out.outOfReach = true;
    }
  }
}

}  // namespace game
