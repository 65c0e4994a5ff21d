// KEMBManager: the SDK facade.
#include "sdk/KEMBManager.h"

#include "sdk/KEMBUtil.h"

namespace Kemb {

const KEMBHostBridge& KEMBManager::GetAndroidJavaClass() {
  static const KEMBHostBridge handle(javaClassName);
  return handle;
}

void KEMBManager::setAppRunCount(int32_t appRunCount) {
  GetAndroidJavaClass().setAppRunCount(appRunCount);
}

void KEMBManager::shareString(const std::optional<std::string>& shareSubject,
                              const std::optional<std::string>& shareBody) {
  std::string msg = "shareString subject ";
  msg.append(KEMBUtil::orEmpty(shareSubject)).append(" body ").append(KEMBUtil::orEmpty(shareBody));
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, msg);
  GetAndroidJavaClass().shareString(shareSubject, shareBody);
}

void KEMBManager::mailString(const std::optional<std::string>& address,
                             const std::optional<std::string>& subject,
                             const std::optional<std::string>& body) {
  std::string msg = "mailString subject ";
  msg.append(KEMBUtil::orEmpty(subject)).append(" body ").append(KEMBUtil::orEmpty(body));
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, msg);
  GetAndroidJavaClass().mailString(address, subject, body);
}

void KEMBManager::CallQuit(const std::optional<std::string>& gameObject) {
  GetAndroidJavaClass().Quit(gameObject);
}

}  // namespace Kemb
