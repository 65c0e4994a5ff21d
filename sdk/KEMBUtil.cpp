// KEMBUtil: logging, preferences, shipped files and text helpers of the SDK.
#include "sdk/KEMBUtil.h"

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/UIText.h"
#include "sdk/KEMBLocalization.h"

namespace Kemb {

void KEMBUtil::KEMBLog(int type, std::string_view tag, std::string_view msg) {
  static constexpr std::string_view kPrefix = "KEMBMSG ";
  std::string line;
  line.reserve(kPrefix.size() + tag.size() + 1 + msg.size());
  line.append(kPrefix).append(tag).append(1, ' ').append(msg);
  engine::LogLevel level = engine::LogLevel::Info;
  if (type == LOG_TYPE_ERROR)
    level = engine::LogLevel::Error;
  else if (type == LOG_TYPE_WARNING)
    level = engine::LogLevel::Warning;
  engine::Log::get().write(level, line);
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

int32_t KEMBUtil::getPreferenceInt(std::string_view tag) {
  return engine::Platform::get().prefs().getInt(tag).value_or(-1);
}

void KEMBUtil::setPreferenceInt(std::string_view tag, int32_t value) {
  engine::Platform::get().prefs().setInt(tag, value);
}

void KEMBUtil::delPreference(std::string_view tag) {
  engine::Platform::get().prefs().remove(tag);
}

int32_t KEMBUtil::AppRunCount() {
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
  std::optional<std::string> text = engine::Platform::get().assets().loadTextResource(filename);
  if (text && !text->empty())
    return text;
  KEMBLog(LOG_TYPE_ERROR, TAG,
          "Read Local Config file failed, confirm Resources/" + std::string(filename) + ".* is exist.");
  return std::nullopt;
}

std::optional<std::string> KEMBUtil::getStringFromStreamingAssets(std::string_view filename) {
  // Desktop: the streaming-assets folder is a plain folder, read directly. A missing or
  // unreadable file gives none; the configuration readers treat that as no configuration.
  std::string path = engine::Platform::get().assets().streamingAssetsPath();
  path.append("/").append(filename);
  return engine::Assets::readFile(path);
}

void KEMBUtil::setString(const std::map<engine::UIText*, std::string>* stringList) {
  if (!stringList)
    return;
  for (const auto& [text, id] : *stringList)
    if (text)
      text->text = KEMBLocalization::getString(id);
}

}  // namespace Kemb
