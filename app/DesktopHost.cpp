// DesktopHost: the desktop build's host calls.
#include "app/DesktopHost.h"

#include "engine/Log.h"
#include "engine/Platform.h"

namespace app {

namespace {

// Percent-encodes every byte except the unreserved characters (and those in `keep`).
std::string PercentEncode(std::string_view text, std::string_view keep = "") {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The unsigned copy matters for bytes of 0x80 and up: as a negative char, `c >> 4` would index
    // kHex below its start.
    auto c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || keep.find(ch) != std::string_view::npos;
    if (plain) {
      out += ch;
    } else {
      // High half first, then low: a space (0x20) becomes %20, and a two-byte UTF-8 character such
      // as C3 A9 becomes %C3%A9.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

DesktopHost::DesktopHost(const std::filesystem::path& dataDir) : store_(AnalyticsStore::FileIn(dataDir)) {}

DesktopHost::~DesktopHost() {
  // Covers runs that end without a Quit call, which flushes on its own.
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
  // A none subject or body goes out as empty text, so the share service can't tell the two apart.
  engine::Platform::get().share().share(subject.value_or(""), body.value_or(""));
}

std::string DesktopHost::MailtoUrl(const std::string& address, const std::optional<std::string>& subject,
                                   const std::optional<std::string>& body) {
  // '@' stays readable, while '?' and '&' in the address are encoded and so can't start a query
  // field.
  std::string url = "mailto:" + PercentEncode(address, "@");
  // The first field present takes '?', a later one '&': with only a body "Hi" the URL ends in
  // "?body=Hi". A subject that is present but empty still writes "subject=".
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
  // MailtoUrl takes a plain string, so none must be ruled out before the dereference below.
  if (!address || address->empty()) {
    engine::Log::get().warning("DesktopHost mailString without an address: no mail opened");
    return;
  }
  engine::Platform::get().app().OpenURL(MailtoUrl(*address, subject, body));
}

void DesktopHost::Quit(const std::optional<std::string>& gameObject) {
  engine::Log::get().info("DesktopHost Quit requested by " + gameObject.value_or("(none)"));
  // Flushed before the quit request, so storing the events doesn't depend on how the shutdown
  // goes.
  store_.flush();
  engine::Platform::get().app().Quit();
}

void DesktopHost::setAppRunCount(int32_t appRunCount) {
  engine::Log::get().info("DesktopHost setAppRunCount " + std::to_string(appRunCount));
}

void DesktopHost::setGBConfig(const std::optional<std::string>& config) {
  // Only the size is logged, never the text; none and an empty string both show as 0.
  engine::Log::get().info("DesktopHost setGBConfig, " + std::to_string(config ? config->size() : 0) +
                          " bytes of game-box configuration");
}

}  // namespace app
