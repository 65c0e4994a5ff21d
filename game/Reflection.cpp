// Aim line drawing and the aim time that offers a shot.
#include "game/Reflection.h"

#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/World.h"
#include "game/GameManager.h"

namespace game {

void Reflection::Start() {
  lineRenderer = gameObject().GetComponent<engine::LineRenderer>();
}

void Reflection::Update() {
  ray = {transform().position(), transform().forward()};
  AimTrace::Trace(world().physics(), ray, relections, maxLength, path_);
  ray = path_.lastRay;
  if (path_.hitSomething)
    hit = path_.lastHit;
  if (lineRenderer) {
    lineRenderer->setPositionCount(static_cast<int>(path_.points.size()));
    for (size_t i = 0; i < path_.points.size(); ++i)
      lineRenderer->SetPosition(static_cast<int>(i), path_.points[i]);
  }
  if (!path_.endsOnEnemy())
    return;
  // One fixed step per frame on an enemy, whatever the frame's real length.
  elapsed += world().time().fixedDeltaTime;
  if (elapsed > necessaryTime) {
    if (GameManager* gm = GameManager::instance.get(); gm && gm->ShootBtn && &gm->world() == &world())
      gm->ShootBtn->SetActive(true);
    elapsed = 0;
  }
}

}  // namespace game
