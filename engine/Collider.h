// Colliders: box, sphere and capsule shapes attached to scene objects. Shapes are described in the
// object's local frame and follow its world pose (scale included). A disabled collider, or one
// whose object is inactive, takes part in no query and no contact.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class ColliderShape { Box, Sphere, Capsule };

// A shape parameter of a collider: reads like a plain value, and every assignment counts as an
// edit, so the physics can tell in one comparison that no collider's shape changed.
template <class T>
class ShapeParam {
 public:
  ShapeParam() : value_() {}
  explicit ShapeParam(const T& value) : value_(value) {}
  ShapeParam(const ShapeParam& o) : value_(o.value_) {}
  ShapeParam& operator=(const T& value) {
    value_ = value;
    ++edits_;
    return *this;
  }
  ShapeParam& operator=(const ShapeParam& o) { return *this = o.value_; }
  operator const T&() const { return value_; }  // NOLINT
  const T& get() const { return value_; }

  // Assignments to any shape parameter of the process so far.
  static uint64_t Edits() { return edits_; }

 private:
  T value_;
  inline static uint64_t edits_ = 0;
};

// All parameter kinds share one count.
inline uint64_t ShapeEdits() {
  return ShapeParam<Vec3>::Edits() + ShapeParam<float>::Edits() + ShapeParam<int>::Edits();
}

struct Bounds {
  Vec3 min, max;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  // The layers whose colliders this one takes part in trigger contacts with (every layer by
  // default). A pair is considered only when each side's layers include the other's layer, like
  // a layer collision matrix: a collider whose listeners care for one layer alone names it here
  // and the pairs nobody listens to are never tested.
  uint32_t contactLayers = ~0u;

  virtual ColliderShape shape() const = 0;
  // World-space axis-aligned bounds of the shape.
  virtual Bounds worldBounds() const = 0;
  // True when the world point lies inside or on the shape.
  virtual bool ContainsPoint(Vec3 world) const = 0;
  // Closest hit of the ray with this shape within maxDistance; a ray starting inside gives no hit.
  virtual bool RaycastShape(const Ray& ray, float maxDistance, float& distance, Vec3& normal) const = 0;

  // Collider components register with their world's physics.
  void Awake() override;
  void OnDestroy() override;
  ~Collider() override;

  uint32_t physicsSlot = UINT32_MAX;  // bookkeeping of the physics world
};

class BoxCollider : public Collider {
 public:
  ShapeParam<Vec3> center{};
  ShapeParam<Vec3> size{Vec3{1, 1, 1}};
  ColliderShape shape() const override { return ColliderShape::Box; }
  Bounds worldBounds() const override;
  bool ContainsPoint(Vec3 world) const override;
  bool RaycastShape(const Ray& ray, float maxDistance, float& distance, Vec3& normal) const override;
};

class SphereCollider : public Collider {
 public:
  ShapeParam<Vec3> center{};
  ShapeParam<float> radius{0.5f};
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  Bounds worldBounds() const override;
  bool ContainsPoint(Vec3 world) const override;
  bool RaycastShape(const Ray& ray, float maxDistance, float& distance, Vec3& normal) const override;
};

class CapsuleCollider : public Collider {
 public:
  ShapeParam<Vec3> center{};
  ShapeParam<float> radius{0.5f};
  ShapeParam<float> height{2.0f};  // end to end, caps included
  ShapeParam<int> direction{1};    // axis of the capsule: 0 x, 1 y, 2 z
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  Bounds worldBounds() const override;
  bool ContainsPoint(Vec3 world) const override;
  bool RaycastShape(const Ray& ray, float maxDistance, float& distance, Vec3& normal) const override;
};

}  // namespace engine
