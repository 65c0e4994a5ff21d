// KEMBHost: the six calls the SDK makes into the host application (on Android a Java class of
// the host app; on the desktop the frontend's host). Every call is fire-and-forget, made on the
// main thread, and returns nothing. On Android reportEvent, shareString, mailString and
// setGBConfig carry a leading null reference; it carries nothing and has no slot here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kemb {

class KEMBHost {
 public:
  virtual ~KEMBHost() = default;

  // Pass an analytics event to the named vendor ("umeng"); `param` is the flattened parameter string.
  virtual void reportEvent(std::string_view vendor, const std::optional<std::string>& eventName,
                           std::string param) = 0;
  // Open the system share sheet with a subject and a text.
  virtual void shareString(const std::optional<std::string>& subject,
                           const std::optional<std::string>& body) = 0;
  // Open a mail composer to `address` with a subject and a body.
  virtual void mailString(const std::optional<std::string>& address,
                          const std::optional<std::string>& subject,
                          const std::optional<std::string>& body) = 0;
  // Quit the application; `gameObject` names the scene object that asked.
  virtual void Quit(const std::optional<std::string>& gameObject) = 0;
  // Take note of the launch count.
  virtual void setAppRunCount(int32_t appRunCount) = 0;
  // Take note of a new game-box configuration text.
  virtual void setGBConfig(const std::optional<std::string>& config) = 0;
};

}  // namespace Kemb
