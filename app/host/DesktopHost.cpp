// DesktopHost: the desktop build's host calls.
#include "app/host/DesktopHost.h"

#include <curl/curl.h>

#include <memory>
#include <new>

#include "app/host/InstallId.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "sdk/KEMBConsent.h"
#include "sdk/KEMBJson.h"

namespace app {

namespace {

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~ (libcurl's
// escaping), and keeps each '@' of an address as it is.
std::string PercentEncode(std::string_view text, bool keepAt = false) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  std::string out;
  size_t start = 0;
  // The bound is inclusive because the text may end in '@': for "a@" the second turn starts at 2,
  // the size, where substr gives an empty piece and the failed search ends the loop.
  while (start <= text.size()) {
    size_t end = keepAt ? text.find('@', start) : std::string_view::npos;
    std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // libcurl takes a length of 0 as a request to call strlen, which could read past the end of an
    // empty view.
    if (!piece.empty()) {
      char* escaped =
          curl ? curl_easy_escape(curl.get(), piece.data(), static_cast<int>(piece.size())) : nullptr;
      if (!escaped)
        throw std::bad_alloc();
      out += escaped;
      curl_free(escaped);
    }
    if (end == std::string_view::npos)
      break;
    out += '@';
    start = end + 1;
  }
  return out;
}

}  // namespace

AnalyticsSharing AnalyticsSharing::FromPlatform() {
  engine::Platform& p = engine::Platform::get();
  AnalyticsSharing s;
  s.uploader.installId = InstallId(p.prefs());
  s.uploader.appVersion = p.settings().get("application_version");
  const engine::SystemLanguage lang = p.device().systemLanguage();
  s.uploader.language = lang == engine::SystemLanguage::English   ? "en"
                        : lang == engine::SystemLanguage::Unknown ? "unknown"
                                                                  : "zh";
  s.uploader.caBundle = p.settings().find("ca_bundle");
  if (auto url = p.settings().find("analytics_url"); url && !url->empty())
    s.url = *url;
  // Range-checked where they enter (an error line naming key and value, then the default).
  auto millis = [&](const char* key, std::chrono::milliseconds* out) {
    *out = std::chrono::milliseconds(p.settings().count(key, out->count(), 1, 3'600'000));
  };
  // The value already in the config serves as the default; the accepted range is 1 ms to one hour.
  millis("analytics_upload_interval_ms", &s.uploader.interval);
  millis("analytics_retry_min_ms", &s.uploader.minBackoff);
  switch (Kemb::KEMBConsent::effective()) {
    case Kemb::KEMBConsent::Choice::On:
      s.consent = true;
      break;
    case Kemb::KEMBConsent::Choice::Off:
      s.consent = false;
      break;
    // Leaves s.consent empty, which applySharing treats differently from false.
    case Kemb::KEMBConsent::Choice::NotAsked:
      break;
  }
  return s;
}

// With uploader_ null, events are still stored, but applySharing and useGameBox return at once.
DesktopHost::DesktopHost(const std::filesystem::path& dataDir) : store_(AnalyticsStore::FileIn(dataDir)) {}

// store_ is declared before uploader_, so it exists when the uploader receives it and is destroyed
// after it. The address is copied twice because buildUrl_ must keep the build's value when url_ is
// overridden.
DesktopHost::DesktopHost(const std::filesystem::path& dataDir, AnalyticsSharing sharing)
    : store_(AnalyticsStore::FileIn(dataDir)),
      buildUrl_(sharing.url),
      url_(sharing.url),
      consent_(sharing.consent),
      uploader_(std::make_unique<AnalyticsUploader>(store_, std::move(sharing.uploader))) {
  applySharing(false);
  if (consent_ == false)
    store_.clearQueue();  // turned off while the game was not running: what waited goes now
}

DesktopHost::~DesktopHost() {
  // The commit comes first so that the last events are in the store before the uploader's final
  // send.
  store_.flush();
  if (uploader_) {
    uploader_->finish(kExitFlush);
    uploader_.reset();
  }
}

// With an address, no answer gives queueing on and sending off, yes gives both on, no gives both
// off; without an address both are off. This rests on an empty optional comparing unequal to both
// true and false.
void DesktopHost::applySharing(bool backfill) {
  if (!uploader_)
    return;
  const bool address = url_ && !url_->empty();
  // Not asked yet: events wait in the queue for the answer; off: nothing is queued.
  store_.setQueueing(address && consent_ != false, backfill);
  uploader_->setUrl(address ? url_ : std::nullopt);
  uploader_->setSending(address && consent_ == true);
}

// Queueing stops before the queue is cleared; in the other order an event reported in between
// could stay queued.
void DesktopHost::setConsent(bool on) {
  consent_ = on;
  applySharing(false);
  if (!on && uploader_)
    store_.clearQueue();
}

// A missing channel keeps the current one, but a missing or empty address goes back to buildUrl_,
// dropping one set by an earlier document.
void DesktopHost::useGameBox(const std::optional<std::string>& url,
                             const std::optional<std::string>& channel) {
  if (!uploader_)
    return;
  if (channel)
    uploader_->setChannel(*channel);
  // Must be read before url_ changes. If the build had no address and the document brings one,
  // `had` is false and a backfill is requested; with an address already in force, none is.
  const bool had = url_ && !url_->empty();
  if (url && !url->empty())
    url_ = *url;
  else
    url_ = buildUrl_;
  // An address that arrives with the game-box document also takes this launch's earlier events.
  applySharing(!had);
}

void DesktopHost::reportEvent(std::string_view vendor, const std::optional<std::string>& eventName,
                              std::string param) {
  store_.append(vendor, eventName, std::move(param));
}

void DesktopHost::shareString(const std::optional<std::string>& subject,
                              const std::optional<std::string>& body) {
  engine::Log::get().info("DesktopHost shareString subject " + subject.value_or("") + " body " +
                          body.value_or(""));
  engine::Platform::get().share().share(subject.value_or(""), body.value_or(""));
}

std::string DesktopHost::MailtoUrl(const std::string& address, const std::optional<std::string>& subject,
                                   const std::optional<std::string>& body) {
  std::string url = "mailto:" + PercentEncode(address, true);
  char sep = '?';
  if (subject) {
    url.append(1, sep).append("subject=").append(PercentEncode(*subject));
    sep = '&';
  }
  if (body)
    url.append(1, sep).append("body=").append(PercentEncode(*body));
  return url;
}

void DesktopHost::mailString(const std::optional<std::string>& address,
                             const std::optional<std::string>& subject,
                             const std::optional<std::string>& body) {
  if (!address || address->empty()) {
    engine::Log::get().warning("DesktopHost mailString without an address: no mail opened");
    return;
  }
  engine::Platform::get().app().OpenURL(MailtoUrl(*address, subject, body));
}

// Reported events are committed before the main loop is told to end; the name is used just for the
// log.
void DesktopHost::Quit(const std::optional<std::string>& gameObject) {
  engine::Log::get().info("DesktopHost Quit requested by " + gameObject.value_or("(none)"));
  store_.flush();
  engine::Platform::get().app().Quit();
}

void DesktopHost::setAppRunCount(int32_t appRunCount) {
  engine::Log::get().info("DesktopHost setAppRunCount " + std::to_string(appRunCount));
}

void DesktopHost::setGBConfig(const std::optional<std::string>& config) {
  engine::Log::get().info("DesktopHost setGBConfig, " + std::to_string(config ? config->size() : 0) +
                          " bytes of game-box configuration");
  if (!uploader_ || !config)
    return;
  // Text that does not parse as an object changes nothing, whereas an object without an address
  // still reaches useGameBox and so restores the build's address.
  if (auto doc = Kemb::KEMBJson::tryParseObject(*config))
    useGameBox(Kemb::KEMBJson::getText(*doc, kAnalyticsUrlKey), Kemb::KEMBJson::getText(*doc, "channel"));
}

}  // namespace app
