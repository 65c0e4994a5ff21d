// KembConsentPanel: the one-time sharing question.
#include "sdk/KembConsentPanel.h"

#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "sdk/KEMBConsent.h"
#include "sdk/KEMBLocalization.h"

namespace Kemb {

// Asks the sharing question or removes itself: when there is nothing to ask, the panel hides
// before any text is set or listener added. Otherwise both buttons lead to answer(), which stores
// the choice before hiding the panel.
void KembConsentPanel::Start() {
  if (!KEMBConsent::shouldAsk()) {
    gameObject().SetActive(false);
    return;
  }
  if (engine::UIText* q = questionText.get())
    q->text = KEMBLocalization::getString("ConsentQuestion");
  auto self = handle<KembConsentPanel>();
  auto bind = [&](const engine::Handle<engine::UIButton>& button, bool share, const char* label) {
    // A missing button is skipped, a missing label is not fatal: the listener is still added.
    engine::UIButton* b = button.get();
    if (!b)
      return;
    if (engine::UIText* text = b->gameObject().GetComponentInChildren<engine::UIText>())
      text->text = KEMBLocalization::getString(label);
    // `share` is copied because the listener outlives this call; the handle covers a panel already
    // destroyed.
    b->AddListener([self, share] {
      if (KembConsentPanel* panel = self.get())
        panel->answer(share);
    });
  };
  bind(yesButton, true, "ConsentYes");
  bind(noButton, false, "ConsentNo");
}

void KembConsentPanel::answer(bool share) {
  KEMBConsent::set(share);
  gameObject().SetActive(false);
}

}  // namespace Kemb
