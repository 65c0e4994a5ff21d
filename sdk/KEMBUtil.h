// KEMBUtil: the SDK's static utilities. The single logging path of the SDK ("KEMBMSG " lines in
// the engine log), typed access to the preference store with every key the program stores, the
// launch counter, the device identifier, reading shipped text files, and applying localized
// texts to UI elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Routine.h"
#include "engine/WebRequest.h"

namespace engine {
class UIText;
}

namespace Kemb {

class KEMBUtil {
 public:
  KEMBUtil() = delete;

  static constexpr const char* TAG = "KEMBUtil";

  // Log types of KEMBLog (there is no type 4).
  static constexpr int LOG_TYPE_DEBUG = 1;
  static constexpr int LOG_TYPE_WARNING = 2;
  static constexpr int LOG_TYPE_ERROR = 3;
  static constexpr int LOG_TYPE_INFO = 5;

  // Preference keys. Besides these the program stores the integers "Level" (the game's board
  // index) and "advertparam_" + placement + "_levelinterval" (level-end ad countdown), and the
  // texts "gbconfig_aside" and "adconfig_aside" (a stored copy that could not be read, kept for
  // a later look and never read again; see getStoredDocument).
  static constexpr const char* PREFERENCE_TAG_ADCONFIG = "adconfig";  // text: ad configuration
  static constexpr const char* PREFERENCE_TAG_GBCONFIG = "gbconfig";  // text: game-box configuration
  static constexpr const char* PREFERENCE_TAG_LASTSHOWINDEX = "last_show_index_";  // + position: integer
  static constexpr const char* PREFERENCE_TAG_APPRUNCOUNT = "appruncount";         // integer: launch count

  // A text argument of KEMBLog: a null C string counts as empty text.
  struct LogText {
    LogText(const char* s) : view(s ? s : "") {}  // NOLINT: implicit on purpose
    LogText(std::string_view s) : view(s) {}      // NOLINT
    LogText(const std::string& s) : view(s) {}    // NOLINT
    std::string_view view;
  };
  // Writes "KEMBMSG " + tag + " " + msg: type 3 as an error, 2 as a warning, anything else as info.
  // A line longer than `maxBytes` is cut there, with its full size appended.
  static void KEMBLog(int type, LogText tag, LogText msg, std::size_t maxBytes = kMaxLogLineBytes);
  static constexpr std::size_t kMaxLogLineBytes = 8192;
  // A configuration document as it goes into its log line ("Init config by", "read gbcfg", ...):
  // whole up to the JSON reader's limit of a document (kLogDocumentBytes, 1 MB), beyond which
  // nothing is read as a document anyway; then its start and its size. Those lines are the
  // document, so they are written with the limit kMaxDocumentLineBytes instead of the usual cut.
  static std::string logDocument(std::string_view text);
  static constexpr std::size_t kLogDocumentBytes = 1024 * 1024;
  static constexpr std::size_t kMaxDocumentLineBytes = kLogDocumentBytes + 1024;

  // True when `s` is none or empty.
  static bool isNullorEmptyString(const std::optional<std::string>& s);
  // The text itself, or empty text for none (for building log lines).
  static std::string_view orEmpty(const std::optional<std::string>& s) {
    return s ? std::string_view(*s) : "";
  }

  // The stored text, or none when the key is absent.
  static std::optional<std::string> getPreferenceString(std::string_view tag);
  // Stores a text under the key.
  static void setPreferenceString(std::string_view tag, std::string_view value);
  // The stored integer, or -1 when the key is absent.
  static int32_t getPreferenceInt(std::string_view tag);
  // Stores an integer under the key.
  static void setPreferenceInt(std::string_view tag, int32_t value);
  // Deletes the key and its value.
  static void delPreference(std::string_view tag);
  // The stored document under `tag` ("gbconfig", "adconfig") when it reads as a JSON object within
  // the reader's limits. One that does not (too deep, too big, a number out of range, not an
  // object) is set aside under `tag` + "_aside" (dropped when over the size limit) with an error
  // line, and none is answered, so the caller uses the shipped copy: no stored state can make
  // every launch fail.
  static std::optional<std::string> getStoredDocument(std::string_view tag);

  // The launch count: the stored "appruncount", where absent, 0 or negative read as 0.
  static int32_t AppRunCount();
  // Stores the launch count.
  static void AppRunCount(int32_t value);
  // a + 1, held at INT32_MAX: for counters that are stored and incremented.
  static int32_t saturatingIncrement(int32_t a) { return a == INT32_MAX ? a : a + 1; }

  // The platform's identifier of this device (sent to the configuration server as "did").
  static std::string DeviceID();

  // A shipped text resource ("localizations/string"); none (with an error line) when it is
  // missing or empty.
  static std::optional<std::string> getStringFromAssets(std::string_view filename);
  // A file of the streaming-assets folder, read whole; none when it cannot be read. Where the
  // folder is an address (as inside an Android package) the file is fetched with a blocking GET.
  static std::optional<std::string> getStringFromStreamingAssets(std::string_view filename);

  // --- configuration server and downloads ---

  // The form of both configuration requests: "did", "package_name" ("base_application_id" of the
  // game-box configuration in use, else the application identifier), "channel", "os".
  static engine::WebForm getWebRequestParam(const std::optional<std::string>& channel);
  // The address of `path` on the configuration server (the setting "config_server").
  static std::string getRemoteConfigUrl(std::string_view path);
  // A waiting routine: downloads `url` (GET) into the file `filename`, replacing it only once the
  // whole body has arrived and been written.
  static engine::Routine netRequest(std::string url, std::string filename);

  // Sets every UI text of the table to the localized text of its id; none (nullptr) does nothing.
  static void setString(const std::map<engine::UIText*, std::string>* stringList);
};

}  // namespace Kemb
