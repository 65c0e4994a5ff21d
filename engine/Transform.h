// Position, rotation and scale of a scene object, local to its parent, with cached world pose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPos_; }
  Quat localRotation() const { return localRot_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::Euler(e)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 e) { setRotation(Quat::Euler(e)); }
  void setPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 right() const { return rotation() * Vec3::right(); }

  // Moves by `delta`, measured along this transform's own axes (Space::Self) or the world's.
  void Translate(Vec3 delta, Space space = Space::Self);
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }

  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  // Reparents; with worldPositionStays the world pose is kept, otherwise the local pose is.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* Find(const std::string& childName) const;
  bool IsChildOf(const Transform& other) const;

  // Counts as a change of the world pose without moving, for caches that key on changeCount().
  void Touch() { markDirty(); }

  // Grows with every change of the world pose (own or an ancestor's); caches compare it. It is
  // the sum of the own counts up the parent chain, so a move touches no descendant.
  uint64_t changeCount() const {
    uint64_t n = changes_;
    for (const Transform* p = parent_; p; p = p->parent_)
      n += p->changes_;
    return n;
  }
  // Counts world-pose changes of every transform of the process: a cache over many transforms
  // that sees this unchanged knows none of them moved.
  static uint64_t AnyChangeCount() { return anyChanges_; }

 private:
  void markDirty();
  void refresh() const;

  // What changeCount() and the check for a fresh world pose read comes first, close together.
  GameObject* owner_;
  Transform* parent_ = nullptr;
  uint64_t changes_ = 0;             // own changes (and steps that keep changeCount() growing on a reparent)
  mutable uint64_t parentSeen_ = 0;  // the parent's changeCount() when the world pose was worked out
  mutable bool dirty_ = false;       // the local pose changed since then
  mutable Vec3 worldPos_{};
  mutable Quat worldRot_{};
  mutable Vec3 worldScale_{1, 1, 1};
  Vec3 localPos_{};
  Quat localRot_{};
  Vec3 localScale_{1, 1, 1};
  std::vector<Transform*> children_;
  inline static uint64_t anyChanges_ = 0;
};

}  // namespace engine
