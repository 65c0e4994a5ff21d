// A scene object: name, tag, layer, active flag, transform and components.
// Created and destroyed through World; destruction is deferred to the end of the frame.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Transform.h"

namespace engine {

class World;

inline constexpr int kLayerDefault = 0;
inline constexpr int kLayerIgnoreRaycast = 2;
inline constexpr int kLayerUI = 5;

class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) {
    if (l == layer_)
      return;
    layer_ = l;
    ++layerEdits_;
    transform_.Touch();  // caches keyed on the pose (the physics) look at the object again
  }
  // Layer changes of every object of the process so far: a cache sorted by layer that sees this
  // unchanged knows no object moved to another layer.
  static uint64_t LayerEdits() { return layerEdits_; }

  bool activeSelf() const { return active_; }
  // Active itself and every ancestor active.
  bool activeInHierarchy() const;
  void SetActive(bool a) { active_ = a; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return *world_; }
  ObjectId id() const { return id_; }
  Handle<GameObject> handle() { return Handle<GameObject>(id_, this); }
  // Marked for destruction at the end of this frame.
  bool destroyed() const { return destroyPending_; }

  // Adds a component; its Awake runs now, or once the template or scene being built is complete.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  // The first component that is a T (a class or an interface), or nullptr.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()))
        return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()))
        out.push_back(t);
    return out;
  }
  // Searches this object, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren() {
    if (T* t = GetComponent<T>())
      return t;
    for (Transform* child : transform_.children())
      if (T* t = child->gameObject().GetComponentInChildren<T>())
        return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  void attach(std::unique_ptr<Component> c);

  // What every walk over the objects reads comes first, close together.
  World* world_;
  int layer_ = kLayerDefault;
  bool active_ = true;
  bool destroyPending_ = false;
  bool keepAlive_ = false;
  inline static uint64_t layerEdits_ = 0;
  uint64_t seq_ = 0;  // creation order in its world
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// A handle to a scene object or a component; empty for nullptr.
template <class T>
Handle<T> HandleOf(T* p) {
  if (!p)
    return {};
  if constexpr (std::is_same_v<T, GameObject>)
    return p->handle();
  else
    return p->template handle<T>();
}

}  // namespace engine
