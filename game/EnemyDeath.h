// The enemy's death animation: once its animator's "die" is set, the body sinks and shrinks
// over `duration`, then its mesh is hidden.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace game {

class EnemyDeath : public engine::Component {
 public:
  float duration = 0.4f;
  float elapsed = 0;

  void Update() override;
  // True once the animation has played out.
  bool finished() const { return done_; }

 private:
  bool done_ = false;
  bool dying_ = false;
  engine::Vec3 baseSize_{};
};

}  // namespace game
