// KEMBUtil: logging, preferences, shipped files, downloads, the configuration-server form and text helpers of
// the SDK.
#include "sdk/KEMBUtil.h"

#include <fstream>
#include <system_error>

#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/UIText.h"
#include "sdk/KEMBJson.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBManager.h"

namespace Kemb {

// Gathers the helpers that stand between the SDK and the engine's log, preferences, assets and web
// requests, and keeps no state of its own. Failure mostly comes back as a value, none for a text
// or -1 for an integer, while a failed download shows only in the log. getStoredDocument builds on
// the preference calls and the JSON parser. getWebRequestParam and getRemoteConfigUrl prepare the
// two halves of a configuration request, and netRequest saves a response body to disk.
void KEMBUtil::KEMBLog(int type, LogText tagText, LogText msgText, std::size_t maxBytes) {
  const std::string_view tag = tagText.view, msg = msgText.view;
  static constexpr std::string_view kPrefix = "KEMBMSG ";
  std::string line;
  // Room for the whole line at once: a tag of 8 bytes and a message of 20 need 8 + 8 + 1 + 20 =
  // 37.
  line.reserve(kPrefix.size() + tag.size() + 1 + msg.size());
  line.append(kPrefix).append(tag).append(1, ' ').append(msg);
  // Values echoed from outside input (a placement name, a parameter) never make a huge line.
  if (line.size() > maxBytes)
    line = engine::JsonReader::Truncate(line, maxBytes);
  engine::LogLevel level = engine::LogLevel::Info;
  if (type == LOG_TYPE_ERROR)
    level = engine::LogLevel::Error;
  else if (type == LOG_TYPE_WARNING)
    level = engine::LogLevel::Warning;
  engine::Log::get().write(level, line);
}

std::string KEMBUtil::logDocument(std::string_view text) {
  return engine::JsonReader::Truncate(text, kLogDocumentBytes);
}

bool KEMBUtil::isNullorEmptyString(const std::optional<std::string>& s) {
  return !s || s->empty();
}

std::optional<std::string> KEMBUtil::getPreferenceString(std::string_view tag) {
  return engine::Platform::get().prefs().getString(tag);
}

void KEMBUtil::setPreferenceString(std::string_view tag, std::string_view value) {
  engine::Platform::get().prefs().setString(tag, value);
}

std::optional<std::string> KEMBUtil::getStoredDocument(std::string_view tag) {
  std::optional<std::string> text = getPreferenceString(tag);
  // An absent or empty text goes back as it is: it is neither parsed nor set aside, so a caller
  // has to handle empty as well as none.
  if (isNullorEmptyString(text))
    return text;
  std::string why;
  if (KEMBJson::tryParseObject(*text, "stored " + std::string(tag), &why))
    return text;
  const std::string aside = std::string(tag) + "_aside";
  // A text of exactly maxBytes is still kept. The copy is written before the original key is
  // deleted below, and it replaces any earlier one under the same key.
  if (text->size() <= engine::JsonLimits{}.maxBytes) {
    setPreferenceString(aside, *text);
    KEMBLog(LOG_TYPE_ERROR, TAG, why + "; set aside as \"" + aside + "\", the shipped copy is used");
  } else {
    KEMBLog(LOG_TYPE_ERROR, TAG, why + "; dropped, the shipped copy is used");
  }
  // Done for both outcomes, so the next call finds the key absent instead of failing on the same
  // text again.
  delPreference(tag);
  return std::nullopt;
}

int32_t KEMBUtil::getPreferenceInt(std::string_view tag) {
  // A stored -1 cannot be told apart from an absent key.
  return engine::Platform::get().prefs().getInt(tag).value_or(-1);
}

void KEMBUtil::setPreferenceInt(std::string_view tag, int32_t value) {
  engine::Platform::get().prefs().setInt(tag, value);
}

void KEMBUtil::delPreference(std::string_view tag) {
  engine::Platform::get().prefs().remove(tag);
}

int32_t KEMBUtil::AppRunCount() {
  // An absent key arrives as -1 and gives 0, a stored -5 gives 0, a stored 7 gives 7. The setter
  // below stores its value unchecked, so the clamp has to be here.
  int32_t count = getPreferenceInt(PREFERENCE_TAG_APPRUNCOUNT);
  return count <= 0 ? 0 : count;
}

void KEMBUtil::AppRunCount(int32_t value) {
  setPreferenceInt(PREFERENCE_TAG_APPRUNCOUNT, value);
}

std::string KEMBUtil::DeviceID() {
  return engine::Platform::get().device().deviceUniqueIdentifier();
}

std::optional<std::string> KEMBUtil::getStringFromAssets(std::string_view filename) {
  std::string why;
  std::optional<std::string> text = engine::Platform::get().assets().loadTextResource(filename, &why);
  // An empty resource counts as a failure too; the reason in parentheses is left out of the log
  // line when the loader gave none.
  if (text && !text->empty())
    return text;
  KEMBLog(LOG_TYPE_ERROR, TAG,
          "Read Local Config file failed, confirm Resources/" + std::string(filename) + ".* is exist." +
              (why.empty() ? std::string() : " (" + why + ")"));
  return std::nullopt;
}

std::optional<std::string> KEMBUtil::getStringFromStreamingAssets(std::string_view filename) {
  // Desktop: the streaming-assets folder is a plain folder, read directly. A missing or
  // unreadable file gives none; the configuration readers treat that as no configuration.
  std::string path = engine::Platform::get().assets().streamingAssetsPath();
  path.append("/").append(filename);
  if (path.find("://") != std::string::npos) {
    // A folder given as an address is fetched, blocking. An error page is no usable text.
    engine::WebRequest request = engine::WebRequest::Get(path);
    // Holds up the calling thread until the request ends, so the result can be returned directly.
    request.SendBlocking();
    if (request.isNetworkError() || request.isHttpError())
      return std::nullopt;
    return request.text();
  }
  return engine::Assets::readFile(path);
}

engine::WebForm KEMBUtil::getWebRequestParam(const std::optional<std::string>& channel) {
  std::string did = DeviceID();
  std::optional<std::string> package = KEMBManager::getGBConfigString("base_application_id");
  // Only a none answer falls back to the application identifier; an empty configured id would be
  // sent as it is.
  if (!package)
    package = engine::Platform::get().app().identifier();
  engine::WebForm form;
  form.AddField("did", did);
  form.AddField("package_name", *package);
  form.AddField("channel", std::string(orEmpty(channel)));
  form.AddField("os", "Android");
  KEMBLog(LOG_TYPE_DEBUG, TAG,
          "getWebRequestParam did " + did + " package_name " + *package + " channel " +
              std::string(orEmpty(channel)));
  return form;
}

std::string KEMBUtil::getRemoteConfigUrl(std::string_view path) {
  std::string base = engine::Platform::get().settings().get("config_server");
  // Trailing slashes are dropped from the setting, but none is added, so `path` must bring its
  // own: "base//" with "/cfg" gives "base/cfg", with "cfg" it gives "basecfg".
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  return base.append(path);
}

// Both texts are taken by value because the coroutine uses them after its suspension, when the
// caller's own strings may be gone. It returns no result: a caller that needs to know must look at
// the file, and after a failure an older file of that name is still there.
engine::Routine KEMBUtil::netRequest(std::string url, std::string filename) {
  KEMBLog(LOG_TYPE_DEBUG, TAG, "Download url " + url);
  engine::WebRequest request = engine::WebRequest::Get(url);
  co_await request.Send();
  KEMBLog(LOG_TYPE_DEBUG, TAG, "Download url " + url + " return ");
  if (request.isNetworkError() || request.isHttpError()) {
    KEMBLog(LOG_TYPE_ERROR, TAG, "CalmvasteNetLoader netRequest error " + request.error());
  } else {
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    const std::vector<uint8_t>& body = request.data();
    // In the same folder as the target, so the rename stays within one file system.
    std::string partial = filename + ".part";
    bool written = false;
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
      // Closed before the state is read, since buffered bytes may fail to reach the disk only at
      // this point. A file that could not be opened also leaves the stream failed, so `written`
      // covers open, write and close.
      out.close();
      written = static_cast<bool>(out);
    }
    std::error_code ec;
    if (written)
      std::filesystem::rename(partial, filename, ec);
    if (written && !ec) {
      KEMBLog(LOG_TYPE_DEBUG, TAG, "Download file save file " + filename);
    } else {
      // The error_code form does not throw when there is no partial file, so the error line below
      // is still reached.
      std::filesystem::remove(partial, ec);
      KEMBLog(LOG_TYPE_ERROR, TAG, "Download file save file failed " + filename);
    }
  }
  KEMBLog(LOG_TYPE_DEBUG, TAG, "Download file return call");
}

void KEMBUtil::setString(const std::map<engine::UIText*, std::string>* stringList) {
  if (!stringList)
    return;
  // Texts are looked up at the time of the call, so the table has to be applied again to show a
  // different string table. Null keys are skipped.
  for (const auto& [text, id] : *stringList)
    if (text)
      text->text = KEMBLocalization::getString(id);
}

}  // namespace Kemb
