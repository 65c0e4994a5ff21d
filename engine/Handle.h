// Handles to scene objects and components that read as empty once their object is destroyed.
// Every object gets a slot with a generation count; destroying the object bumps the generation,
// so stale handles no longer match.
#pragma once

#include <cstdint>

namespace engine {

class GameObject;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never a live generation
  constexpr bool operator==(const ObjectId&) const = default;
};

// Process-wide table of live objects (objects of every world).
class ObjectRegistry {
 public:
  static ObjectId acquire(GameObject* object);
  static void release(ObjectId id);
  static GameObject* lookup(ObjectId id);
};

// A reference to T (a GameObject or a component) owned by the object `owner`.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(ObjectId owner, T* ptr) : owner_(owner), ptr_(ptr) {}

  // The referenced thing, or nullptr when empty or its object was destroyed.
  T* get() const { return ptr_ && ObjectRegistry::lookup(owner_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  ObjectId owner() const { return owner_; }
  void reset() { *this = Handle(); }

 private:
  ObjectId owner_{};
  T* ptr_ = nullptr;
};

}  // namespace engine
