// KEMBHostBridge: forwards the SDK's host calls to the installed host.
#include "sdk/KEMBHostBridge.h"

#include "sdk/KEMBUtil.h"

namespace Kemb {

namespace {
// Each bridge call fetches the installed host through target() and forwards its arguments to the
// host method of the same name. Without a host, target() logs the class and method name and the
// call ends there. The host sits in one function-local static, so every bridge handle reaches the
// same one, whatever class name it carries.
std::shared_ptr<KEMBHost>& installedHost() {
  static std::shared_ptr<KEMBHost> host;
  return host;
}
}  // namespace

void KEMBHostBridge::setHost(std::shared_ptr<KEMBHost> host) {
  // The reference to the previous host is released here, so a raw pointer taken earlier from
  // host() stays valid only if something else still owns that object.
  installedHost() = std::move(host);
}

KEMBHost* KEMBHostBridge::host() {
  return installedHost().get();
}

KEMBHost* KEMBHostBridge::target(const char* method) const {
  KEMBHost* h = host();
  if (!h)
    KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG,
                      "no host installed for " + className_ + "." + method + ", call dropped");
  // Callers must test for nullptr, which is returned after the error line has been written.
  return h;
}

void KEMBHostBridge::reportEvent(std::string_view vendor, const std::optional<std::string>& eventName,
                                 std::string param) const {
  if (KEMBHost* h = target("reportEvent"))
    h->reportEvent(vendor, eventName, std::move(param));
}

void KEMBHostBridge::shareString(const std::optional<std::string>& subject,
                                 const std::optional<std::string>& body) const {
  if (KEMBHost* h = target("shareString"))
    h->shareString(subject, body);
}

void KEMBHostBridge::mailString(const std::optional<std::string>& address,
                                const std::optional<std::string>& subject,
                                const std::optional<std::string>& body) const {
  if (KEMBHost* h = target("mailString"))
    h->mailString(address, subject, body);
}

void KEMBHostBridge::Quit(const std::optional<std::string>& gameObject) const {
  if (KEMBHost* h = target("Quit"))
    h->Quit(gameObject);
}

void KEMBHostBridge::setAppRunCount(int32_t appRunCount) const {
  if (KEMBHost* h = target("setAppRunCount"))
    h->setAppRunCount(appRunCount);
}

void KEMBHostBridge::setGBConfig(const std::optional<std::string>& config) const {
  if (KEMBHost* h = target("setGBConfig"))
    h->setGBConfig(config);
}

}  // namespace Kemb
