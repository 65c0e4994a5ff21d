// Retry's pulse while stray bullets fly.
#include "game/RetryPulse.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/World.h"
#include "game/GameManager.h"

namespace game {

// Blends the button's colour between its own and the tint, and puts its own back when the stray
// flight ends.
void RetryPulse::Update() {
  auto* button = gameObject().GetComponent<engine::UIButton>();
  if (!button)
    return;
  // Taken once, before the first blend, so a half-tinted colour cannot become the base.
  if (!haveBase_) {
    base_ = button->color;
    haveBase_ = true;
  }
  const GameManager* gm = GameManager::instance.get();
  const bool stray = gm && &gm->world() == &world() && !gm->GameEnd && gm->StrayFlight();
  if (!stray) {
    if (pulsing_)
      button->color = base_;
    pulsing_ = false;
    phase_ = 0;
    return;
  }
  pulsing_ = true;
  phase_ = std::fmod(phase_ + world().time().deltaTime / kPeriodSeconds, 1.0f);
  // A phase of 0 gives k = 0, 0.25 gives 0.5 and 0.5 gives 1.
  const float k = 0.5f * (1 - std::cos(phase_ * 2 * engine::kPi));
  button->color = {base_.r + (tint.r - base_.r) * k, base_.g + (tint.g - base_.g) * k,
                   base_.b + (tint.b - base_.b) * k, base_.a};
}

}  // namespace game
