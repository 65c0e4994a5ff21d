// Grows an overlay element (its object and every UI child) from a smaller size to its own each
// time it appears, with a slight overshoot, so buttons and panels arrive rather than blink in. A
// child that covers the whole screen (the shade under a panel) stays as it is.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class Component;
class UIText;
}  // namespace engine

namespace game {

class PopIn : public engine::Component {
 public:
  float duration = 0.25f;
  float fromScale = 0.6f;

  void Update() override;
  // Sets the size `text` (one of the element's texts) has once grown; while growing it scales
  // from that size.
  void SetBaseFontSize(engine::UIText& text, float size);
  // True while the element is still growing.
  bool popping() const { return popping_; }

 private:
  struct Part {
    engine::Handle<engine::Component> element;
    engine::Rect rect;
    float fontSize = 0;
  };
  void collect();
  void apply(float scale);

  std::vector<Part> parts_;
  bool collected_ = false;
  bool popping_ = false;
  uint64_t lastFrame_ = 0;
  float elapsed_ = 0;
  engine::Vec2 centre_{};
};

}  // namespace game
