// Lock-on ring.
#include "game/AimLock.h"

#include <algorithm>
#include <cmath>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/World.h"
#include "game/GameManager.h"
#include "game/Reflection.h"

namespace game {

// Turns the aim line's state into points of a line renderer, afresh each frame. Start keeps a
// handle to the renderer on the same object, and Update does nothing without it. Both the point
// count and the last angle come from shown_.
void AimLock::Start() {
  if (auto* l = gameObject().GetComponent<engine::LineRenderer>())
    line_ = l->handle<engine::LineRenderer>();
}

void AimLock::Update() {
  engine::LineRenderer* line = line_.get();
  const Reflection* r = aim.get();
  if (!line)
    return;
  shown_ = 0;
  if (r && r->path().endsOnEnemy()) {
    const GameManager* gm = GameManager::instance.get();
    const bool offered = gm && gm->ShootBtn && gm->ShootBtn->activeInHierarchy();
    // The 1e-3 floor keeps a zero necessaryTime from dividing by zero.
    shown_ = offered ? 1.0f : std::clamp(r->elapsed / std::max(r->necessaryTime, 1e-3f), 0.0f, 1.0f);
  }
  // At 0.5 this gives 21 points; at 0.51 it gives 22, the last one clipped to shown_ below.
  const int points = shown_ > 0 ? 1 + static_cast<int>(std::ceil(shown_ * kSegments)) : 0;
  line->setPositionCount(points);
  if (points == 0)
    return;
  const engine::Vec3 centre = r->path().end->transform().position();
  for (int i = 0; i < points; ++i) {
    // Clockwise from the top, as a clock's hand fills it.
    const float a = std::min(static_cast<float>(i) / kSegments, shown_) * 2 * engine::kPi;
    line->SetPosition(i, {centre.x + kRadius * std::sin(a), kHeight, centre.z + kRadius * std::cos(a)});
  }
}

}  // namespace game
