// A pulsing outline round one mirror's cell: the hint. A line loop just above the board whose
// width and brightness swell and fade about twice a second; it goes once that mirror is pressed.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class GameObject;
class LineRenderer;
}  // namespace engine

namespace game {

class HintMarker : public engine::Component {
 public:
  static constexpr float kPulsesPerSecond = 1.6f;

  // Outlines `mirror` (a "Mirror_k" object of the board); `index` is k.
  void Mark(engine::GameObject& mirror, int index);
  void Clear();
  // The mirror outlined, or -1.
  int marked() const { return index_; }

  void Awake() override;
  void Update() override;

 private:
  engine::LineRenderer* line_ = nullptr;
  engine::Handle<engine::GameObject> mirror_;
  int index_ = -1;
  float phase_ = 0;
  float startYaw_ = 0;
};

}  // namespace game
