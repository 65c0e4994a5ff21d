// AnalyticsUploader: sends the analytics store's upload queue to the studio's collector. A worker
// thread reads queued events in order and POSTs them in batches (at most 1000 events or 1 MB of
// JSON lines, gzipped), as soon as a full batch waits or at least every interval while events
// wait. A 2xx takes the batch off the queue; 408, 429, 5xx and transport errors retry with
// exponential back-off and jitter (Retry-After honoured); another status sets the batch aside,
// counted, and the next one goes. Nothing is sent without an address and the player's consent;
// the frame never waits on the worker. Certificates are verified (libcurl's defaults, held on).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/host/AnalyticsStore.h"

namespace app {

struct UploaderConfig {
  std::string installId;
  std::string appVersion;
  std::string language;  // "en", "zh"
  std::string channel;
  std::chrono::milliseconds interval{10'000};  // a waiting event is sent within this time
  std::chrono::milliseconds minBackoff{1'000};
  std::chrono::milliseconds maxBackoff{300'000};
  size_t maxEvents = 1000;
  size_t maxBytes = 1024 * 1024;  // JSON lines of one batch, before compression
  std::chrono::milliseconds requestTimeout{30'000};
  // Certificates to trust instead of the system's (the "ca_bundle" setting), e.g. a studio's own
  // test collector; verification stays on either way.
  std::optional<std::string> caBundle;
};

class AnalyticsUploader {
 public:
  // Starts the worker; it sends nothing until both an address and sending are set.
  AnalyticsUploader(AnalyticsStore& store, UploaderConfig config);
  // Stops the worker at once (a request under way is cut short); see finish().
  ~AnalyticsUploader();
  AnalyticsUploader(const AnalyticsUploader&) = delete;
  AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

  // The collector's address (http or https); none or empty: nothing is sent.
  void setUrl(const std::optional<std::string>& url);
  void setChannel(const std::string& channel);
  // Whether the player agreed to send.
  void setSending(bool on);
  // Sends what is queued for at most `deadline` (no waiting for the interval), then stops the
  // worker. Returns within the deadline and a little.
  void finish(std::chrono::milliseconds deadline);

  struct Counts {
    int64_t sent = 0;      // events the collector took this run
    int64_t setAside = 0;  // events of refused batches this run
    int64_t batches = 0;   // requests that got a 2xx
    int64_t failures = 0;  // requests retried
    std::string lastOutcome;
  };
  Counts counts() const;
  // Waits up to `timeout` until the queue is empty and nothing is in flight; true when it is.
  bool waitIdle(std::chrono::milliseconds timeout);

  // gzip (RFC 1952) of `data`; empty on failure.
  static std::string Gzip(const std::string& data);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
