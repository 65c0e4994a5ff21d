// DesktopHost: the desktop build's host calls.
#include "app/host/DesktopHost.h"

#include <curl/curl.h>

#include <memory>
#include <new>

#include "engine/Log.h"
#include "engine/Platform.h"

namespace app {

namespace {

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~ (libcurl's
// escaping), and keeps each '@' of an address as it is.
std::string PercentEncode(std::string_view text, bool keepAt = false) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = keepAt ? text.find('@', start) : std::string_view::npos;
    std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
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

DesktopHost::DesktopHost(const std::filesystem::path& dataDir) : store_(AnalyticsStore::FileIn(dataDir)) {}

DesktopHost::~DesktopHost() {
  store_.flush();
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
}

}  // namespace app
