// The aim line: every frame draws the path a shot would take (bouncing off mirrors, within a
// length budget) and shows the shoot button once the line has rested on an enemy for more than
// `necessaryTime`, counted in fixed physics steps.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "game/AimTrace.h"

namespace engine {
class LineRenderer;
}

namespace game {

class Reflection : public engine::Component {
 public:
  int32_t relections = 0;                        // ray casts per frame (most segments of the line)
  float maxLength = 0;                           // total length budget of the line
  engine::LineRenderer* lineRenderer = nullptr;  // taken from this object at start-up
  engine::Ray ray{};
  engine::RaycastHit hit{};
  float necessaryTime = 1.0f;  // aim time to exceed before the shoot button shows
  float elapsed = 0;           // aim time gathered so far

  void Start() override;
  void Update() override;

  // The path traced in the latest frame.
  const AimPath& path() const { return path_; }

 private:
  AimPath path_;
};

}  // namespace game
