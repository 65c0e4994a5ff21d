// Explosion growth, fade and self-removal.
#include "game/ExplosionEffect.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/World.h"

namespace game {

void ExplosionEffect::Update() {
  elapsed += world().time().deltaTime;
  const float t = duration > 0 ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
  if (auto* mesh = gameObject().GetComponent<engine::MeshRenderer>()) {
    const float s = startSize + (endSize - startSize) * t;
    mesh->size = {s, s, s};
    mesh->material.color.a = 1.0f - t;
  }
  // Outside the mesh check, so an object without a mesh is removed on time too.
  if (elapsed >= duration)
    world().Destroy(&gameObject());
}

}  // namespace game
