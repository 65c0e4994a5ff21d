// DesktopHost: the host application of the desktop build, taking the SDK's six host calls.
// Events go to the analytics store in the data folder; share goes to the platform share sheet
// (which the frontend puts on the clipboard) and the log; mail opens a mailto: address with
// percent-encoded fields (never through a shell); quit ends the main loop.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/host/AnalyticsStore.h"
#include "app/host/AnalyticsUploader.h"
#include "sdk/KEMBHost.h"

namespace app {

// How the host sends events to the studio's collector.
struct AnalyticsSharing {
  UploaderConfig uploader;
  std::optional<std::string> url;  // build setting "analytics_url"; a game-box key overrides it
  // The player's choice in force: true on, false off, none not asked (events are queued and
  // wait for the answer).
  std::optional<bool> consent;
  // Build settings "analytics_upload_interval_ms" and "analytics_retry_min_ms" shorten the
  // upload interval and the first back-off (for trying a collector and for tests).
  // From the platform: settings, preferences (install id, consent) and device language.
  static AnalyticsSharing FromPlatform();
};

class DesktopHost : public Kemb::KEMBHost {
 public:
  // Game-box key that overrides the build's collector address.
  static constexpr const char* kAnalyticsUrlKey = "analytics_url";
  // The exit flush of the upload queue waits at most this long.
  static constexpr std::chrono::milliseconds kExitFlush{2000};

  // Opens the analytics store of `dataDir` (<dataDir>/analytics.sqlite); nothing is sent.
  explicit DesktopHost(const std::filesystem::path& dataDir);
  // The same, and an uploader that sends the store's queue as `sharing` says.
  DesktopHost(const std::filesystem::path& dataDir, AnalyticsSharing sharing);
  // Commits every queued event, then gives the uploader up to kExitFlush to send what waits.
  ~DesktopHost() override;

  // The player's answer (on the main thread): off also empties the upload queue.
  void setConsent(bool on);
  // The game-box document's collector address and channel (none: keep the build's).
  void useGameBox(const std::optional<std::string>& url, const std::optional<std::string>& channel);
  AnalyticsUploader* uploader() { return uploader_.get(); }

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
  // Turns queueing and sending on or off as the address and the consent say.
  void applySharing(bool backfill);

  AnalyticsStore store_;
  std::optional<std::string> buildUrl_;
  std::optional<std::string> url_;
  std::optional<bool> consent_;
  std::unique_ptr<AnalyticsUploader> uploader_;
};

}  // namespace app
