// DesktopHost: the host application of the desktop build, taking the SDK's six host calls.
// Events go to the analytics store in the data folder; share goes to the platform share sheet
// (which the frontend puts on the clipboard) and the log; mail opens a mailto: address with
// percent-encoded fields (never through a shell); quit ends the main loop.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/host/AnalyticsStore.h"
#include "sdk/KEMBHost.h"

namespace app {

class DesktopHost : public Kemb::KEMBHost {
 public:
  // Opens the analytics store of `dataDir` (<dataDir>/analytics.sqlite).
  explicit DesktopHost(const std::filesystem::path& dataDir);
  // Commits every queued event.
  ~DesktopHost() override;

  void reportEvent(std::string_view vendor, const std::optional<std::string>& eventName,
                   std::string param) override;
  void shareString(const std::optional<std::string>& subject,
                   const std::optional<std::string>& body) override;
  void mailString(const std::optional<std::string>& address, const std::optional<std::string>& subject,
                  const std::optional<std::string>& body) override;
  void Quit(const std::optional<std::string>& gameObject) override;
  void setAppRunCount(int32_t appRunCount) override;
  void setGBConfig(const std::optional<std::string>& config) override;

  // Waits until every reported event is committed.
  void flush() { store_.flush(); }
  AnalyticsStore& store() { return store_; }

  // "mailto:" + address + "?subject=...&body=..." with every field percent-encoded (UTF-8 bytes;
  // a none subject or body is left out).
  static std::string MailtoUrl(const std::string& address, const std::optional<std::string>& subject,
                               const std::optional<std::string>& body);

 private:
  AnalyticsStore store_;
};

}  // namespace app
