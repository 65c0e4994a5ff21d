// Component helpers that reach the owning object and world.
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

Transform& Component::transform() const {
  // owner_ is null until GameObject::attach sets it, so neither this nor the helpers below may be
  // called from a component's constructor.
  return owner_->transform();
}
World& Component::world() const {
  return owner_->world();
}
ObjectId Component::ownerId() const {
  return owner_->id();
}
bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_->activeInHierarchy();
}
void Component::StartCoroutine(Routine routine) {
  owner_->world().StartCoroutine(std::move(routine), owner_);
}
void Component::StopAllCoroutines() {
  // The world is given the object, not this component, so routines started by sibling components
  // are not told apart.
  owner_->world().StopCoroutines(owner_);
}

}  // namespace engine
