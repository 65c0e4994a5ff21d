// KembShare: a share button. At start-up it registers its click handler on the button of its own
// scene object; a click shares the current subject and text through the host.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"

namespace Kemb {

class KembShare : public engine::Component {
 public:
  void Start() override;

  // Sets the subject and the text shared by the next click (either may be none).
  void setShareInfo(const std::optional<std::string>& subject, const std::optional<std::string>& body);
  // Click handler: KEMBManager::shareString with the current subject and text.
  void onClick();

  const std::optional<std::string>& shareSubject() const { return m_shareSubject; }
  const std::optional<std::string>& shareBody() const { return m_shareBody; }

 private:
  std::optional<std::string> m_shareSubject;
  std::optional<std::string> m_shareBody;
};

}  // namespace Kemb
