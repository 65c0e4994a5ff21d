// The explosion at a killed enemy: its mesh swells and fades over `duration`, then the object
// removes itself.
#pragma once

#include "engine/Component.h"

namespace game {

class ExplosionEffect : public engine::Component {
 public:
  float duration = 0.6f;  // seconds the effect plays
  float elapsed = 0;
  float startSize = 0.4f;
  float endSize = 1.4f;

  void Update() override;
};

}  // namespace game
