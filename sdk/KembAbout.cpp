// KembAbout: the About panel component.
#include "sdk/KembAbout.h"

#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "sdk/KEMBConsent.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBManager.h"
#include "sdk/KembShare.h"

namespace Kemb {

namespace {

// Fills the About panel and routes its button presses to member functions. Start sets the labels
// and adds the listeners, so it should run once per panel. setAboutParam supplies the privacy
// address that a later press opens, and the consent label is reread from KEMBConsent after each
// switch. Scene handles are checked before use, so a panel lacking a button or text still works.
void setButtonLabel(const engine::Handle<engine::UIButton>& button, const std::string& id) {
  if (engine::UIButton* b = button.get())
    if (engine::UIText* label = b->gameObject().GetComponentInChildren<engine::UIText>())
      label->text = KEMBLocalization::getString(id);
}

}  // namespace

void KembAbout::Start() {
  if (engine::UIText* name = appNameText.get())
    name->text = KEMBLocalization::getString("appname");
  if (engine::UIText* version = appVersionText.get())
    version->text = engine::Platform::get().app().version();
  setButtonLabel(privacyButton, "Privacy");
  setButtonLabel(feedbackButton, "Feedback");

  // The listeners hold a handle instead of `this` and resolve it at each press, so a press after
  // the component is gone does nothing.
  auto self = handle<KembAbout>();
  // Takes the handler as a member pointer so one lambda serves four buttons. The share button is
  // left out because its own KembShare serves it.
  auto bind = [&self](const engine::Handle<engine::UIButton>& button, void (KembAbout::*handler)()) {
    if (engine::UIButton* b = button.get())
      b->AddListener([self, handler] {
        if (KembAbout* about = self.get())
          (about->*handler)();
      });
  };
  bind(privacyButton, &KembAbout::onPrivacyClicked);
  bind(feedbackButton, &KembAbout::onFeedbackClicked);
  bind(closeButton, &KembAbout::onCloseClicked);
  bind(consentButton, &KembAbout::onConsentClicked);
  refreshConsent();
}

void KembAbout::onConsentClicked() {
  // Any choice other than On, including one never made, turns into sharing.
  KEMBConsent::set(KEMBConsent::effective() != KEMBConsent::Choice::On);
  // The label comes from effective(), not from the value just passed, so it shows what is really
  // in force.
  refreshConsent();
}

void KembAbout::refreshConsent() {
  setButtonLabel(consentButton,
                 KEMBConsent::effective() == KEMBConsent::Choice::On ? "ConsentOn" : "ConsentOff");
}

void KembAbout::setAboutParam(const std::optional<std::string>& shareSubject,
                              const std::optional<std::string>& shareBody,
                              const std::optional<std::string>& privacy,
                              const std::optional<std::string>& bbs) {
  if (engine::UIButton* share = shareButton.get()) {
    // The body matters only together with a subject. Hiding is one-way here: a later call with a
    // subject does not show the button again.
    if (shareSubject) {
      if (KembShare* sharer = share->gameObject().GetComponent<KembShare>())
        sharer->setShareInfo(shareSubject, shareBody);
    } else {
      share->gameObject().SetActive(false);
    }
  }
  if (privacy)
    m_privacy = privacy;
  if (bbs)
    m_bbs = bbs;
}

void KembAbout::onPrivacyClicked() {
  // A press before setAboutParam has given an address does nothing.
  if (m_privacy)
    engine::Platform::get().app().OpenURL(*m_privacy);
}

void KembAbout::onFeedbackClicked() {
  // The address is read from the settings at each press, not kept in the panel.
  KEMBManager::mailString(engine::Platform::get().settings().find(FEEDBACK_ADDRESS_SETTING),
                          KEMBLocalization::getString("Feedback"), std::nullopt);
}

void KembAbout::onCloseClicked() {
  gameObject().SetActive(false);
}

}  // namespace Kemb
