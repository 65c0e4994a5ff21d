// KembShare: the share button component.
#include "sdk/KembShare.h"

#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "sdk/KEMBManager.h"

namespace Kemb {

// Connects the button of its own scene object to a share call; the listener holds a handle, not
// `this`, and looks it up at each click, so a click that finds the component gone does nothing.
void KembShare::Start() {
  if (auto* button = gameObject().GetComponent<engine::UIButton>()) {
    auto self = handle<KembShare>();
    button->AddListener([self] {
      if (KembShare* share = self.get())
        share->onClick();
    });
  }
}

void KembShare::setShareInfo(const std::optional<std::string>& subject,
                             const std::optional<std::string>& body) {
  m_shareSubject = subject;
  m_shareBody = body;
}

void KembShare::onClick() {
  KEMBManager::shareString(m_shareSubject, m_shareBody);
}

}  // namespace Kemb
