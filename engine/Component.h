// Base of everything attached to a scene object. The world calls the hooks in a fixed order:
// Awake when created, Start once before the first Update, Update every frame while enabled and
// active, OnTriggerEnter when a trigger contact begins, OnDestroy before the object goes away.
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
  virtual void Update() {}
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
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
};

}  // namespace engine
