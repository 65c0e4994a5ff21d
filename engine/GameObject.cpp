// Scene objects: identity, activity and component attachment.
#include "engine/GameObject.h"

#include "engine/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name)
    : world_(&world), id_(ObjectRegistry::acquire(this)), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // From here on, handles to this object and its components read as empty, even though the
  // components themselves are destroyed just after.
  ObjectRegistry::release(id_);
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().active_)
      return false;
  return true;
}

void GameObject::attach(std::unique_ptr<Component> c) {
  // The owner is set and the component stored before the world is told, because Awake may use
  // either.
  c->owner_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  world_->componentAdded(raw);
}

}  // namespace engine
