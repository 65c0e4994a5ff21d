// A short message over the scene (share copied, the address a page lives at): a text on a dark
// pill that shows for a few seconds and then hides its object again. The text is broken into
// lines that fit the pill's width, and the pill grows in height (about its middle) to hold them,
// up to kMaxLines; it draws above every panel.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class UIText;
}

namespace game {

class Toast : public engine::Component {
 public:
  static constexpr float kSeconds = 2.5f;
  static constexpr int kMaxLines = 4;
  static constexpr float kPadding = 0.025f;  // of the canvas height, above and below the text

  // Shows `text` for kSeconds (replacing what shows).
  void Show(const std::string& text);
  void Update() override;
  // The text as asked for, and as laid out in lines.
  const std::string& shown() const { return shown_; }
  const std::string& laidOut() const { return laidOut_; }
  bool showing() const;

 private:
  std::string shown_;
  std::string laidOut_;
  float left_ = 0;
  bool measured_ = false;
  engine::Rect box_{};  // the pill as built (its width and middle stay)
};

}  // namespace game
