// World-space collision shapes (oriented box, sphere, capsule) and the exact geometry on them:
// bounds, point containment, ray casts and shape-versus-shape overlap. Private to the engine.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/Collider.h"
#include "engine/Math.h"

namespace engine {
class Transform;
}

namespace engine::detail {

// The shape parameters of a collider as set on the component, in its object's local frame.
// Plain floats and integers with no padding, so two snapshots compare with memcmp.
struct ShapeParams {
  int32_t kind = 0;  // ColliderShape
  Vec3 center{};
  Vec3 size{};  // box only
  float radius = 0;
  float height = 0;
  int32_t direction = 1;
};

// A shape placed in the world. Box: centre, unit axes and half extents. Sphere: centre and radius.
// Capsule: centre, unit axis (axis[0]), radius and half length of the inner segment.
// An invalid shape (a non-finite pose or parameter) takes part in nothing.
struct WorldShape {
  ColliderShape kind = ColliderShape::Box;
  bool valid = false;
  Vec3 center{};
  Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 half{};
  float radius = 0;
  float halfSegment = 0;
};

// Reads the parameters of a box, sphere or capsule collider whose shape() is `kind`.
ShapeParams ReadParams(const Collider& c, ColliderShape kind);
inline ShapeParams ReadParams(const Collider& c) {
  return ReadParams(c, c.shape());
}
// True when the collider's parameters are bit for bit those of the snapshot. Reads the fields in
// place (no copy), so polling many colliders per query stays cheap.
inline bool SameParams(const Collider& c, ColliderShape kind, const ShapeParams& s) {
  auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  auto diff = [&](Vec3 a, Vec3 b) {
    return (bits(a.x) ^ bits(b.x)) | (bits(a.y) ^ bits(b.y)) | (bits(a.z) ^ bits(b.z));
  };
  switch (kind) {
    case ColliderShape::Box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      return (diff(b.center, s.center) | diff(b.size, s.size)) == 0;
    }
    case ColliderShape::Sphere: {
      const auto& p = static_cast<const SphereCollider&>(c);
      return (diff(p.center, s.center) | (bits(p.radius) ^ bits(s.radius))) == 0;
    }
    case ColliderShape::Capsule: {
      const auto& k = static_cast<const CapsuleCollider&>(c);
      return (diff(k.center, s.center) | (bits(k.radius) ^ bits(s.radius)) |
              (bits(k.height) ^ bits(s.height)) | static_cast<uint32_t>(k.direction ^ s.direction)) == 0;
    }
  }
  return false;
}
// Places the shape described by `p` at the world pose of `t` (scale included).
WorldShape MakeWorldShape(const ShapeParams& p, const Transform& t);
// Axis-aligned world bounds of the shape.
Bounds ShapeBounds(const WorldShape& s);
// True when p lies inside or on the shape.
bool ShapeContains(const WorldShape& s, Vec3 p);
// First entry of the ray (unit direction d) into the shape within maxDistance, with the outward
// unit normal there. A ray whose origin lies inside or on the shape gives no hit.
bool ShapeRaycast(const WorldShape& s, Vec3 o, Vec3 d, float maxDistance, float& t, Vec3& normal);
// For p inside or on the shape: the shortest way out that moves square to `up` (a zero `up`
// allows any way), as the outward unit normal and the distance to the surface along it.
bool ShapeExit(const WorldShape& s, Vec3 p, Vec3 up, float& depth, Vec3& normal);
// True when the two shapes overlap or touch.
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);

}  // namespace engine::detail
