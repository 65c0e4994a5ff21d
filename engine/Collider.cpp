// Box, sphere and capsule colliders: registration with the world's physics and the shape queries
// on the collider's current world pose.
#include "engine/Collider.h"

#include "engine/World.h"
#include "engine/detail/ShapeMath.h"

namespace engine {

namespace {

detail::WorldShape Place(const Collider& c) {
  // Nothing is cached here: each query rebuilds the shape from the current parameters and
  // transform, so edits and moves count at once.
  return detail::MakeWorldShape(detail::ReadParams(c), c.transform());
}

bool CastShape(const Collider& c, const Ray& ray, float maxDistance, float& distance, Vec3& normal) {
  // Unit length keeps maxDistance independent of how long the caller's direction is: (0, 0, 10)
  // casts like (0, 0, 1).
  Vec3 d = ray.direction.normalized();
  // Written as a negation so that a NaN maxDistance is turned away too. On this path distance and
  // normal are left unwritten.
  if (d.sqrLength() == 0 || !(maxDistance > 0))
    return false;
  return detail::ShapeRaycast(Place(c), ray.origin, d, maxDistance, distance, normal);
}

}  // namespace

void Collider::Awake() {
  // Registration waits for Awake because world() goes through the owner, which is not yet set in
  // the constructor.
  world().physics().add(this);
}

void Collider::OnDestroy() {
  // physicsSlot starts as UINT32_MAX, so a collider whose Awake has not run is not removed from a
  // physics it never joined.
  if (physicsSlot != UINT32_MAX)
    world().physics().remove(this);
}

Collider::~Collider() {
  // Catches a collider destroyed while still registered. The owner is still readable here, since
  // components_ is GameObject's last member and is destroyed first.
  if (physicsSlot != UINT32_MAX)
    world().physics().remove(this);
}

Bounds BoxCollider::worldBounds() const {
  return detail::ShapeBounds(Place(*this));
}
bool BoxCollider::ContainsPoint(Vec3 world) const {
  return detail::ShapeContains(Place(*this), world);
}
bool BoxCollider::RaycastShape(const Ray& ray, float maxDistance, float& distance, Vec3& normal) const {
  return CastShape(*this, ray, maxDistance, distance, normal);
}

Bounds SphereCollider::worldBounds() const {
  return detail::ShapeBounds(Place(*this));
}
bool SphereCollider::ContainsPoint(Vec3 world) const {
  return detail::ShapeContains(Place(*this), world);
}
bool SphereCollider::RaycastShape(const Ray& ray, float maxDistance, float& distance, Vec3& normal) const {
  return CastShape(*this, ray, maxDistance, distance, normal);
}

Bounds CapsuleCollider::worldBounds() const {
  return detail::ShapeBounds(Place(*this));
}
bool CapsuleCollider::ContainsPoint(Vec3 world) const {
  return detail::ShapeContains(Place(*this), world);
}
bool CapsuleCollider::RaycastShape(const Ray& ray, float maxDistance, float& distance, Vec3& normal) const {
  return CastShape(*this, ray, maxDistance, distance, normal);
}

}  // namespace engine
