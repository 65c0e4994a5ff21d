// KembAbout: the About panel. Shows the localized app name and the app version, and serves a
// privacy-page button, a feedback button (a mail to the studio's feedback address), a share
// button (served by its own KembShare), a switch for sharing play statistics with the studio and
// a close button that hides the panel.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class UIButton;
class UIText;
}  // namespace engine

namespace Kemb {

class KembAbout : public engine::Component {
 public:
  // Scene content: the panel's buttons and texts.
  engine::Handle<engine::UIButton> shareButton;  // carries a KembShare
  engine::Handle<engine::UIButton> privacyButton;
  engine::Handle<engine::UIButton> feedbackButton;
  engine::Handle<engine::UIButton> closeButton;
  // Switches the sharing of play statistics; its label says the choice in force.
  engine::Handle<engine::UIButton> consentButton;
  engine::Handle<engine::UIText> appNameText;
  engine::Handle<engine::UIText> appVersionText;

  // Fills the texts and registers the click handlers.
  void Start() override;

  // Configures sharing (a none subject hides the share button) and the privacy and further
  // addresses (a none keeps the earlier value).
  void setAboutParam(const std::optional<std::string>& shareSubject,
                     const std::optional<std::string>& shareBody, const std::optional<std::string>& privacy,
                     const std::optional<std::string>& bbs);

  // Opens the privacy page when one was set.
  void onPrivacyClicked();
  // Mails the feedback address with the localized "Feedback" subject and no body.
  void onFeedbackClicked();
  // Hides the panel.
  void onCloseClicked();
  // Turns sharing off when it is on, on otherwise (not asked counts as off), and relabels.
  void onConsentClicked();
  // Sets the consent button's label from the choice in force (call when the panel opens).
  void refreshConsent();

  const std::optional<std::string>& privacy() const { return m_privacy; }
  const std::optional<std::string>& bbs() const { return m_bbs; }

  // Settings key of the studio's feedback mail address.
  static constexpr const char* FEEDBACK_ADDRESS_SETTING = "feedback_address";

 private:
  std::optional<std::string> m_privacy;
  std::optional<std::string> m_bbs;
};

}  // namespace Kemb
