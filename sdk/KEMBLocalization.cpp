// KEMBLocalization: parsing of the string files, language choice and lookups with fallbacks.
#include "sdk/KEMBLocalization.h"

#include "engine/Platform.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/KEMBUtil.h"

namespace Kemb {

namespace {

// Strips spaces, carriage returns and line feeds (only those) from both ends of a line.
std::string_view trimLine(std::string_view s) {
  size_t b = s.find_first_not_of(" \r\n");
  if (b == std::string_view::npos)
    return {};
  size_t e = s.find_last_not_of(" \r\n");
  return s.substr(b, e - b + 1);
}

// Length of a white-space character (ASCII or UTF-8 encoded Unicode white space) at the start
// of `s`, or 0.
size_t leadingSpace(std::string_view s) {
  if (s.empty())
    return 0;
  auto u = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = u(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D))
    return 1;
  if (s.size() >= 2 && c == 0xC2 && (u(1) == 0x85 || u(1) == 0xA0))
    return 2;  // U+0085, U+00A0
  if (s.size() >= 3) {
    unsigned char c1 = u(1), c2 = u(2);
    if (c == 0xE1 && c1 == 0x9A && c2 == 0x80)
      return 3;  // U+1680
    if (c == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
      return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F)
      return 3;  // U+205F
    if (c == 0xE3 && c1 == 0x80 && c2 == 0x80)
      return 3;  // U+3000 ideographic space
  }
  return 0;
}

// Length of a white-space character at the end of `s`, or 0.
size_t trailingSpace(std::string_view s) {
  for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
    if (leadingSpace(s.substr(s.size() - n)) == n)
      return n;
  return 0;
}

// Removes white space (as the platform's text trim does, Unicode included) from both ends.
std::string trimSpace(std::string_view s) {
  while (size_t n = leadingSpace(s))
    s.remove_prefix(n);
  while (size_t n = trailingSpace(s))
    s.remove_suffix(n);
  return std::string(s);
}

// Replaces every backslash followed by the letter n with a line break.
std::string expandLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> splitColumns(std::string_view line) {
  std::vector<std::string> columns;
  for (;;) {
    size_t bar = line.find('|');
    columns.emplace_back(line.substr(0, bar));
    if (bar == std::string_view::npos)
      break;
    line.remove_prefix(bar + 1);
  }
  return columns;
}

}  // namespace

KEMBLocalization::State& KEMBLocalization::state() {
  return KEMBRuntime::current().strings();
}

void KEMBLocalization::reset() {
  state() = State{};
}

int32_t KEMBLocalization::currentLanguageIndex() {
  return state().m_currentLanguageIndex;
}

void KEMBLocalization::init() {
  state().m_stringData.emplace();
  parseStringData(KEMBUtil::getStringFromAssets("localizations/kembstring"));
  parseStringData(KEMBUtil::getStringFromAssets("localizations/string"));
  switch (engine::Platform::get().device().systemLanguage()) {
    case engine::SystemLanguage::Chinese:
    case engine::SystemLanguage::ChineseSimplified:
    case engine::SystemLanguage::ChineseTraditional:
      state().m_currentLanguageIndex = STRING_CHINESE;
      break;
    default:
      state().m_currentLanguageIndex = STRING_ENGLISH;
      break;
  }
}

void KEMBLocalization::parseStringData(const std::optional<std::string>& stringRes) {
  if (KEMBUtil::isNullorEmptyString(stringRes))
    return;
  std::string_view rest = *stringRes;
  for (;;) {
    size_t lf = rest.find('\n');
    std::string_view line = trimLine(rest.substr(0, lf));
    if (!line.empty() && line.front() != '#') {
      std::vector<std::string> columns = splitColumns(line);
      std::string id = trimSpace(columns.front());
      (*state().m_stringData)[std::move(id)] = std::move(columns);
    }
    if (lf == std::string_view::npos)
      break;
    rest.remove_prefix(lf + 1);
  }
}

std::string KEMBLocalization::getDefault(const std::string& id, const std::vector<std::string>& itemList) {
  if (itemList.size() < 2)
    return id;
  std::string english = trimSpace(itemList[STRING_DEFAULT]);
  return english.empty() ? id : english;
}

std::string KEMBLocalization::getString(const std::string& id) {
  State& s = state();
  if (!s.m_stringData)
    init();
  auto it = s.m_stringData->find(id);
  if (it == s.m_stringData->end()) {
    KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, TAG, "can not find this id " + id);
    return id;
  }
  const std::vector<std::string>& columns = it->second;
  const int32_t language = s.m_currentLanguageIndex;
  if (language >= 0 && static_cast<size_t>(language) < columns.size()) {
    std::string text = expandLineBreaks(trimSpace(columns[static_cast<size_t>(language)]));
    if (!text.empty())
      return text;
    KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "this language is empty " + id);
    return getDefault(id, columns);
  }
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, TAG, "can not find this language " + id);
  return getDefault(id, columns);
}

}  // namespace Kemb
