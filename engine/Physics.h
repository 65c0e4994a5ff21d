// Physics queries of one world: closest-hit ray casts with distance and layer mask, and trigger
// contacts that begin between two colliders.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Collider;
class Transform;
struct Bounds;

struct RaycastHit {
  Vec3 point{};
  Vec3 normal{};
  float distance = 0;
  Collider* collider = nullptr;
  Transform* transform() const;
};

// The way out of a collider that holds a point (Physics::Exit).
struct PointExit {
  Collider* collider = nullptr;
  Vec3 normal{};  // outward unit normal of the face left through
  Vec3 point{};   // just past that face
  float depth = 0;
};

// Every layer but "Ignore Raycast" (layer 2).
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Physics {
 public:
  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // Closest collider hit by the ray within maxDistance whose object's layer is in layerMask.
  // A ray whose origin lies inside a collider does not hit that collider. Triggers are hit too.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
               uint32_t layerMask = kDefaultRaycastLayers) const;

  // The axis-aligned box that the stretch of a ray cast covers, from the origin to maxDistance
  // along the ray's unit direction: the box Raycast looks in.
  static Bounds RayBounds(const Ray& ray, float maxDistance);
  // True when RayBounds(ray, maxDistance) lie inside `box`, told without normalising the direction
  // when its length is close to 1 (then with room for that rounding, so it may say false at the
  // very edge of the box, never true outside it).
  static bool RayInside(const Ray& ray, float maxDistance, const Bounds& box);

  // A box free of every collider of `layerMask` (enabled or not): the bounds of the longest
  // stretch of the ray up to maxDistance, widened by `margin` on every side, that meet the bounds
  // of none of them. While changeStamp(layerMask) stays the same, a Raycast of that mask whose
  // RayBounds lie inside the box hits nothing, so a caller may skip it. False when even the
  // widened origin meets a collider (the ray may start inside one).
  bool ClearBox(const Ray& ray, float maxDistance, float margin, uint32_t layerMask, Bounds& box) const;

  // When `point` lies inside or on an active collider of `layerMask`, the shortest way out of it
  // square to `up` (a zero `up` allows any way): its collider, the outward normal and the point
  // `margin` past the surface. Of several such colliders, the one left soonest.
  bool Exit(Vec3 point, uint32_t layerMask, Vec3 up, float margin, PointExit& out) const;

  // A count that moves on whenever a collider of a layer in `layerMask` is added, removed, moved,
  // reshaped or changes layer; the same count means the same surfaces for queries of that mask.
  uint64_t changeStamp(uint32_t layerMask) const;

  // Reflected direction of d on a surface with unit normal n.
  static Vec3 Reflect(Vec3 d, Vec3 n);

  void add(Collider* c);
  void remove(Collider* c);
  size_t colliderCount() const;

  // Pairs that began to overlap since the previous call (at least one a trigger, both enabled and
  // active, each side's contactLayers naming the other's layer). Each pair is reported once until
  // the two separate again.
  std::vector<std::pair<Collider*, Collider*>> beginContacts();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
