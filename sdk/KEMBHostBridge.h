// KEMBHostBridge: a handle to the host class, made from its class name, through which the SDK
// makes the six host calls. The program installs the one host of the process with setHost; a
// call while no host is installed writes an error line and does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/KEMBHost.h"

namespace Kemb {

class KEMBHostBridge {
 public:
  static constexpr const char* TAG = "KEMBHostBridge";

  // A handle to the host class `className` (informational on the desktop: it names the class in
  // log lines).
  explicit KEMBHostBridge(std::string className) : className_(std::move(className)) {}

  // Installs the process's host (nullptr uninstalls). Main thread only.
  static void setHost(std::shared_ptr<KEMBHost> host);
  // The installed host, or nullptr.
  static KEMBHost* host();

  const std::string& className() const { return className_; }

  // The six host calls; each forwards to the installed host.
  void reportEvent(std::string_view vendor, const std::optional<std::string>& eventName,
                   std::string param) const;
  void shareString(const std::optional<std::string>& subject, const std::optional<std::string>& body) const;
  void mailString(const std::optional<std::string>& address, const std::optional<std::string>& subject,
                  const std::optional<std::string>& body) const;
  void Quit(const std::optional<std::string>& gameObject) const;
  void setAppRunCount(int32_t appRunCount) const;
  void setGBConfig(const std::optional<std::string>& config) const;

 private:
  // The host, or nullptr after an error line naming the method.
  KEMBHost* target(const char* method) const;

  std::string className_;
};

}  // namespace Kemb
