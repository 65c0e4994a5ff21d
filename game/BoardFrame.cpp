// Camera fit for a board.
#include "game/BoardFrame.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/GameConstants.h"

namespace game {

void BoardFrame::Awake() {
  FitCamera();
}

void BoardFrame::FitCamera() const {
  engine::GameObject* camObject = world().FindWithTag(kTagMainCamera);
  engine::Camera* cam = camObject ? camObject->GetComponent<engine::Camera>() : nullptr;
  if (!cam)
    return;
  const float aspect = cam->aspect();
  const float byHeight = height / (2.0f * kUsableHeight);
  const float byWidth = aspect > 0 ? width / (2.0f * kUsableWidth * aspect) : byHeight;
  cam->orthographicSize = std::max({byHeight, byWidth, 1.0f});
  const engine::Vec3 centre = transform().position();
  // Looking straight down with north at the top of the screen; the board's middle at kCentreY.
  const float shift = (kCentreY - 0.5f) * 2.0f * cam->orthographicSize;
  camObject->transform().setPositionAndRotation({centre.x, centre.y + 20.0f, centre.z - shift},
                                                engine::Quat::Euler(90, 0, 0));
}

}  // namespace game
