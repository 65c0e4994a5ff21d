// KembConsentPanel: the question "Share anonymous play statistics with the studio?" with Yes and
// No, shown once: at start-up when the choice was never made and the build asks
// (KEMBConsent::shouldAsk), hidden for good once answered. The scene shows it as a modal card:
// nothing behind it takes a press until it is answered.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class UIButton;
class UIText;
}  // namespace engine

namespace Kemb {

class KembConsentPanel : public engine::Component {
 public:
  // Scene content.
  engine::Handle<engine::UIText> questionText;
  engine::Handle<engine::UIButton> yesButton;
  engine::Handle<engine::UIButton> noButton;

  // Localized texts and handlers; hides the panel when there is nothing to ask.
  void Start() override;

  // Stores the answer and hides the panel.
  void answer(bool share);
};

}  // namespace Kemb
