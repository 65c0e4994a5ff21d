// The install id: 122 random bits from the system's random source, in UUID v4 form.
#include "app/host/InstallId.h"

#include <array>
#include <cstdint>
#include <random>

#include "engine/PreferenceStore.h"

namespace app {

// Makes, checks and keeps the random id. InstallId returns the stored text if IsInstallId accepts
// it, otherwise it stores and returns a new one, so the maker and the checker must agree on the
// form.
std::string NewInstallId() {
  std::random_device source;  // the kernel's random source, not a seeded generator
  std::array<uint8_t, 16> b{};
  for (size_t i = 0; i < b.size(); i += 4) {
    const uint32_t r = source();
    for (size_t k = 0; k < 4; ++k)
      b[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10)
      out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 15];
  }
  return out;
}

bool IsInstallId(const std::string& id) {
  if (id.size() != 36)
    return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-')
        return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Index 14 is the high digit of byte 6, and index 19 that of byte 8, whose top bits 10 allow
  // just 8 to b.
  return id[14] == '4' && (id[19] == '8' || id[19] == '9' || id[19] == 'a' || id[19] == 'b');
}

std::string InstallId(engine::PreferenceStore& prefs) {
  if (auto stored = prefs.getString(kInstallIdKey); stored && IsInstallId(*stored))
    return *stored;
  std::string id = NewInstallId();
  prefs.setString(kInstallIdKey, id);
  return id;
}

}  // namespace app
