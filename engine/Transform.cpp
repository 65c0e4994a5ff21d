// Transform hierarchy with lazily refreshed world pose.
#include "engine/Transform.h"

#include <algorithm>
#include <string>

#include "engine/GameObject.h"

namespace engine {

// Descendants are not visited: their change counts include this one, and they work their world
// pose out again when they find their parent's count moved.
void Transform::markDirty() {
  dirty_ = true;
  ++changes_;
  ++anyChanges_;
}

void Transform::refresh() const {
  if (parent_) {
    const uint64_t seen = parent_->changeCount();
    if (!dirty_ && seen == parentSeen_)
      return;
    parentSeen_ = seen;
    Quat pr = parent_->rotation();
    Vec3 ps = parent_->lossyScale();
    worldPos_ = parent_->position() + pr * Scale(ps, localPos_);
    worldRot_ = (pr * localRot_).normalized();
    worldScale_ = Scale(ps, localScale_);
  } else {
    if (!dirty_)
      return;
    worldPos_ = localPos_;
    worldRot_ = localRot_;
    worldScale_ = localScale_;
  }
  dirty_ = false;
}

void Transform::setLocalPosition(Vec3 p) {
  localPos_ = p;
  markDirty();
}
void Transform::setLocalRotation(Quat q) {
  localRot_ = q.normalized();
  markDirty();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  markDirty();
}

Vec3 Transform::position() const {
  refresh();
  return worldPos_;
}
Quat Transform::rotation() const {
  refresh();
  return worldRot_;
}
Vec3 Transform::lossyScale() const {
  refresh();
  return worldScale_;
}

static Vec3 InvScale(Vec3 s) {
  auto inv = [](float v) { return std::fabs(v) > 1e-12f ? 1.0f / v : 0.0f; };
  return {inv(s.x), inv(s.y), inv(s.z)};
}

void Transform::setPosition(Vec3 p) {
  if (parent_) {
    Vec3 rel = parent_->rotation().inverse() * (p - parent_->position());
    localPos_ = Scale(InvScale(parent_->lossyScale()), rel);
  } else {
    localPos_ = p;
  }
  markDirty();
}

void Transform::setRotation(Quat q) {
  localRot_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
  markDirty();
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

void Transform::Translate(Vec3 delta, Space space) {
  Vec3 d = space == Space::Self ? rotation() * delta : delta;
  setPosition(position() + d);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return position() + rotation() * Scale(lossyScale(), local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Scale(InvScale(lossyScale()), rotation().inverse() * (world - position()));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this)
    return;
  if (parent && parent->IsChildOf(*this))
    return;  // would make a cycle
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  const uint64_t before = changeCount();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_)
    parent_->children_.push_back(this);
  if (worldPositionStays) {
    if (parent_) {
      Vec3 ps = parent_->lossyScale();
      localScale_ = Scale(InvScale(ps), ws);
      localRot_ = (parent_->rotation().inverse() * wr).normalized();
      localPos_ = Scale(InvScale(ps), parent_->rotation().inverse() * (wp - parent_->position()));
    } else {
      localPos_ = wp;
      localRot_ = wr;
      localScale_ = ws;
    }
  }
  markDirty();
  // Under a parent with a smaller count the sum could come back to a value seen before: step the
  // own count past it, so every cache keyed on it (this transform's and its descendants') looks
  // again.
  if (const uint64_t now = changeCount(); now <= before)
    changes_ += before + 1 - now;
}

Transform* Transform::Find(const std::string& childName) const {
  for (Transform* c : children_)
    if (c->gameObject().name() == childName)
      return c;
  return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other)
      return true;
  return false;
}

}  // namespace engine
