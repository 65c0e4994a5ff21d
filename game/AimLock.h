// The aim lock-on indicator: a ring round the enemy the aim line rests on that fills as the aim
// time gathers, and stays full while the shoot button is up. Drawn as a line on its own object
// (a child of the shooter), above the board.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class LineRenderer;
}

namespace game {

class Reflection;

class AimLock : public engine::Component {
 public:
  static constexpr int kSegments = 40;  // points of the full ring
  static constexpr float kRadius = 0.62f;
  static constexpr float kHeight = 0.9f;  // above the board's top, so it draws over the enemy

  engine::Handle<Reflection> aim;  // the aim line whose time it shows

  void Start() override;
  void Update() override;
  // 0 (nothing yet) to 1 (full ring): how far the ring shows, as of the latest frame.
  float shown() const { return shown_; }

 private:
  engine::Handle<engine::LineRenderer> line_;
  float shown_ = 0;
};

}  // namespace game
