// Sits on the level's Retry button: once the bullets in flight have flown a while with no kill
// (the level manager's StrayFlight), the button pulses (its colour swells towards a bright tint)
// so a player whose shot went astray sees the way out; it calms down again after a kill, a new
// shot or once no bullet flies.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace game {

class RetryPulse : public engine::Component {
 public:
  static constexpr float kPeriodSeconds = 0.9f;  // one swell and back
  engine::Color tint{1.0f, 0.78f, 0.3f, 1};      // the colour at the top of a swell

  void Update() override;
  bool pulsing() const { return pulsing_; }

 private:
  bool pulsing_ = false;
  bool haveBase_ = false;
  engine::Color base_{};
  float phase_ = 0;
};

}  // namespace game
