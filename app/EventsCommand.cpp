// `mirrorshot events`: the analytics store listed as text or JSON lines.
#include "app/EventsCommand.h"

#include <ctime>
#include <ostream>

#include <nlohmann/json.hpp>

#include "app/AnalyticsStore.h"

namespace app {

namespace {

// "2026-12-23T05:00:35.123Z".
std::string IsoTime(int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  int64_t frac = ms % 1000;
  // Division truncates toward zero, so times before 1970 leave a negative remainder. For ms = -1,
  // secs 0 and frac -1 become -1 and 999, giving 23:59:59.999 of the day before.
  if (frac < 0) {
    frac += 1000;
    --secs;
  }
  std::tm tm{};
  // UTC, as the trailing Z promises; the local time zone plays no part.
  gmtime_r(&secs, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(frac));
  return out;
}

// Keeps each event on one line with its tabs as field breaks. The backslash is escaped too, so a
// real tab (\t) differs from a typed backslash and t (\\t).
std::string Escape(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole; 0x1b becomes \x1b.
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

}  // namespace

int RunEventsCommand(const std::filesystem::path& dataDir, bool json, std::ostream& out, std::ostream& err) {
  const std::filesystem::path file = AnalyticsStore::FileIn(dataDir);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    err << "no analytics events recorded yet (" << file.string() << " does not exist)\n";
    return 0;
  }
  std::vector<AnalyticsEvent> events;
  std::string error;
  if (!AnalyticsStore::ReadAll(file, &events, &error)) {
    // The whole store is read before anything is printed, so a failed read leaves `out` untouched.
    err << error << '\n';
    return 1;
  }
  for (const AnalyticsEvent& e : events) {
    if (json) {
      // The ordered variant writes the keys in the order they are set here.
      nlohmann::ordered_json j;
      j["sequence"] = e.sequence;
      j["time"] = IsoTime(e.timeMs);
      j["vendor"] = e.vendor;
      // A none name becomes null, distinct from an empty string.
      j["name"] = e.name ? nlohmann::ordered_json(*e.name) : nlohmann::ordered_json(nullptr);
      j["param"] = e.param;
      // Indent -1 keeps the object on one line; `replace` swaps invalid UTF-8 for U+FFFD where the
      // default handler would throw.
      out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
      out << e.sequence << '\t' << IsoTime(e.timeMs) << '\t' << Escape(e.vendor) << '\t'
          << (e.name ? Escape(*e.name) : std::string("(none)")) << '\t' << Escape(e.param) << '\n';
    }
  }
  // Flushing first brings out errors still hidden in the buffer, so the check below sees them.
  out.flush();
  if (!out) {
    err << "cannot write the event list\n";
    return 1;
  }
  return 0;
}

}  // namespace app
