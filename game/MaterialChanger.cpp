// Random material pick.
#include "game/MaterialChanger.h"

#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/World.h"

namespace game {

// Gives the mesh renderer on the same object, if there is one, a random entry of the candidate
// list.
void MaterialChanger::Start() {
  if (build.empty())
    return;
  // The index is kept even when no mesh renderer is found.
  rand = world().random().Range(0, static_cast<int>(build.size()));
  if (auto* mesh = gameObject().GetComponent<engine::MeshRenderer>())
    mesh->material = build[static_cast<size_t>(rand)];
}

}  // namespace game
