// Death animation of an enemy, driven by its animator's "die" parameter.
#include "game/EnemyDeath.h"

#include <algorithm>

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/World.h"

namespace game {

// Waits for the animator's "die" flag, then scales the mesh down as time passes and finally
// disables it, after which done_ ends all work.
void EnemyDeath::Update() {
  if (done_)
    return;
  auto* animator = gameObject().GetComponent<engine::Animator>();
  if (!animator || !animator->GetBool("die"))
    return;
  auto* mesh = gameObject().GetComponent<engine::MeshRenderer>();
  // The size is taken once, because shrinking an already shrunk size would compound; halfway
  // through, the mesh is at 0.65 of it.
  if (!dying_) {
    dying_ = true;
    if (mesh)
      baseSize_ = mesh->size;
  }
  elapsed += world().time().deltaTime;
  const float t = duration > 0 ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
  if (mesh)
    mesh->size = baseSize_ * (1.0f - 0.7f * t);
  if (t >= 1.0f) {
    done_ = true;
    if (mesh)
      mesh->setEnabled(false);
  }
}

}  // namespace game
