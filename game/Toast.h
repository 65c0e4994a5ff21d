// A short message over the scene (share copied, the address a page lives at): a text on a dark
// pill that shows for a few seconds and then hides its object again.
#pragma once

#include <string>

#include "engine/Component.h"

namespace engine {
class UIText;
}

namespace game {

class Toast : public engine::Component {
 public:
  static constexpr float kSeconds = 2.5f;

  // Shows `text` for kSeconds (replacing what shows).
  void Show(const std::string& text);
  void Update() override;
  const std::string& shown() const { return shown_; }
  bool showing() const;

 private:
  std::string shown_;
  float left_ = 0;
};

}  // namespace game
