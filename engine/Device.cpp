// Device facts: language from the locale and a per-installation identifier.
//
// The identifier is 128 random bits in hex, made on first use and kept in <data folder>/device-id.
// The file is written whole to a temporary file, synced, then linked into place only when no file
// is there yet, so a crash never leaves half an identifier and two first starts at once agree.
#include "engine/Device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "engine/Log.h"

namespace engine {

namespace {

constexpr size_t kIdLength = 32;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The identifier stored in `file`, or empty when there is none or it is not well formed.
std::string ReadId(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (in && std::getline(in, line) && line.size() == kIdLength &&
      line.find_first_not_of("0123456789abcdef") == std::string::npos)
    return line;
  return {};
}

std::string NewId() {
  std::random_device rd;
  std::string hex;
  for (int i = 0; i < 4; ++i) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
    hex += buf;
  }
  return hex;
}

// Writes `text` to `file` and syncs it; false on any failure.
bool WriteSynced(const std::filesystem::path& file, const std::string& text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

}  // namespace

Device::Device(std::filesystem::path dataDir, std::optional<SystemLanguage> language)
    : dataDir_(std::move(dataDir)), override_(language) {}

std::optional<SystemLanguage> Device::ParseLanguage(const std::string& text) {
  std::string t;
  for (char c : text)
    t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Locale names: language, then "_" or "-" and a region or script, then ".codeset" or "@modifier".
  std::string lang = t.substr(0, t.find_first_of("_-.@"));
  std::string rest = lang.size() < t.size() ? t.substr(lang.size() + 1) : std::string();
  if (lang == "zh") {
    if (StartsWith(rest, "tw") || StartsWith(rest, "hk") || StartsWith(rest, "mo") ||
        StartsWith(rest, "hant"))
      return SystemLanguage::ChineseTraditional;
    if (StartsWith(rest, "cn") || StartsWith(rest, "sg") || StartsWith(rest, "hans"))
      return SystemLanguage::ChineseSimplified;
    return SystemLanguage::Chinese;
  }
  if (lang == "en")
    return SystemLanguage::English;
  return std::nullopt;
}

SystemLanguage Device::systemLanguage() const {
  if (override_)
    return *override_;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v)
      continue;
    std::string s(v);
    if (s == "C" || s == "POSIX" || StartsWith(s, "C.") || StartsWith(s, "C@"))
      return SystemLanguage::English;
    return ParseLanguage(s).value_or(SystemLanguage::Unknown);
  }
  return SystemLanguage::English;
}

std::string Device::deviceUniqueIdentifier() const {
  if (!id_.empty())
    return id_;
  const std::filesystem::path file = dataDir_ / "device-id";
  id_ = ReadId(file);
  if (!id_.empty())
    return id_;

  std::string fresh = NewId();
  std::error_code ec;
  std::filesystem::create_directories(dataDir_, ec);
  std::filesystem::path tmp = dataDir_ / ("device-id.tmp-" + std::to_string(::getpid()));
  if (!WriteSynced(tmp, fresh + "\n")) {
    std::filesystem::remove(tmp, ec);
    Log::get().warning("The device identifier could not be stored in " + file.string() +
                       "; a new one is made next run");
    id_ = fresh;
    return id_;
  }
  // Link first: it fails when another process (or an earlier run) stored an identifier meanwhile.
  std::filesystem::create_hard_link(tmp, file, ec);
  if (ec) {
    std::string existing = ReadId(file);
    if (!existing.empty()) {
      fresh = existing;
    } else {
      // The file is there but unusable: replace it whole.
      std::filesystem::rename(tmp, file, ec);
      if (ec)
        Log::get().warning("The device identifier could not be stored in " + file.string() + ": " +
                           ec.message());
    }
  }
  std::filesystem::remove(tmp, ec);
  id_ = fresh;
  return id_;
}

}  // namespace engine
