// Scene fade-in.
#include "game/SceneFade.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/UIPanel.h"
#include "engine/World.h"

namespace game {

// Lowers the panel's alpha with the square of elapsed time, so half way through it is still 0.75,
// then deactivates the object.
void SceneFade::Update() {
  elapsed_ += world().time().deltaTime;
  const float t = duration > 0 ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f;
  if (auto* panel = gameObject().GetComponent<engine::UIPanel>())
    panel->color.a = 1.0f - t * t;
  if (t >= 1.0f)
    gameObject().SetActive(false);
}

}  // namespace game
