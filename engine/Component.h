// Base of everything attached to a scene object. The world calls the hooks in a fixed order:
// Awake when created, Start once before the first Update, Update every frame while enabled and
// active, OnTriggerEnter when a trigger contact begins, OnDestroy before the object goes away.
// A component that keeps the base Update (it does nothing) is dropped from the per-frame walk the
// first time it is called, so objects made of renderers and colliders cost the frame nothing.
#pragma once

#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  virtual void Awake() {}
  virtual void Start() {}
  // Does nothing, and tells the world so: it calls this component's Update no more. An override
  // never calls it.
  virtual void Update() { emptyUpdate_ = true; }
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnDestroy() {}

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Runs the routine now up to its first wait; the world resumes it until it ends or this
  // component's object is destroyed.
  void StartCoroutine(Routine routine);
  void StopAllCoroutines();

  // A handle that reads as empty once the object is destroyed.
  template <class Self = Component>
  Handle<Self> handle() {
    return Handle<Self>(ownerId(), static_cast<Self*>(this));
  }

 private:
  friend class GameObject;
  friend class World;
  ObjectId ownerId() const;

  GameObject* owner_ = nullptr;
  uint64_t seq_ = 0;  // creation order in its world
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool emptyUpdate_ = false;  // its Update is the base's: the world leaves it out of the walk
};

}  // namespace engine
