// Fades a new scene in: a full-screen panel of the background colour that turns transparent over
// a moment and then hides itself. It does not hold presses back.
#pragma once

#include "engine/Component.h"

namespace game {

class SceneFade : public engine::Component {
 public:
  float duration = 0.3f;

  void Update() override;

 private:
  float elapsed_ = 0;
};

}  // namespace game
