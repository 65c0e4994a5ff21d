// KEMBLocalization: localized texts by id. The table is read once, on the first lookup, from
// the SDK's string file "localizations/kembstring" and then the game's "localizations/string"
// (a later line replaces an earlier one with the same id); each line is "id|English|Chinese".
// Lookups never fail: a missing text falls back to the English column, then to the id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Kemb {

class KEMBLocalization {
 public:
  KEMBLocalization() = delete;

  static constexpr const char* TAG = "KEMBLocalization adver";
  static constexpr int32_t STRING_ENGLISH = 1;
  static constexpr int32_t STRING_CHINESE = 2;
  static constexpr int32_t STRING_DEFAULT = 1;

  // The text of `id` in the device language (built on first use); never fails.
  static std::string getString(const std::string& id);

  // Forgets the table, so the next lookup reads the files and the language again (tests).
  static void reset();
  // The column index used by lookups (1 English, 2 Chinese).
  static int32_t currentLanguageIndex();

  // id -> every column of the line that defined it (column 0 is the id as written).
  using StringTable = std::unordered_map<std::string, std::vector<std::string>>;
  // What the lookups remember; owned by the SDK runtime (KEMBRuntime).
  struct State {
    std::optional<StringTable> m_stringData;  // read on the first lookup
    int32_t m_currentLanguageIndex = STRING_DEFAULT;
  };

 private:
  static State& state();
  static void init();
  static void parseStringData(const std::optional<std::string>& stringRes);
  static std::string getDefault(const std::string& id, const std::vector<std::string>& itemList);
};

}  // namespace Kemb
