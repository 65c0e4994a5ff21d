// The win panel's entrance (it pops in through its PopIn): the title flashes for a moment, the win sound
// plays once, and while it shows the top bar's Retry is off (a press meant for the panel cannot restart).
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class UIButton;
class UIText;
class AudioSource;
}  // namespace engine

namespace game {

class WinPanelShow : public engine::Component {
 public:
  engine::Handle<engine::UIButton> retry;  // the top bar's Retry
  engine::Handle<engine::UIText> title;
  float pulseSeconds = 1.2f;

  void Start() override;
  void Update() override;

 private:
  engine::Handle<engine::AudioSource> sound_;
  bool played_ = false;
  float elapsed_ = 0;
  engine::Color base_{};
};

}  // namespace game
