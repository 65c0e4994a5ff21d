// Device facts: language names, the locale variables in their order, and the installation's
// identifier (random, stored once, stable afterwards).
#include "engine/Device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/Printers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"

namespace {

using engine::Device;
using engine::SystemLanguage;
using testsupport::ReadBytes;
using testsupport::TempDir;

// Checks the language and the identifier that Device derives from its environment and its data
// folder. Language tests go from parsing one name, to choosing among the locale variables, to an
// override set on the object. Identifier tests construct several Device objects on one folder, so
// that a later object can learn the value only from the stored file. The locale variables belong
// to the whole process, which is why their fixture clears them before a test and restores them
// after it.
bool IsIdentifier(const std::string& id) {
  // Upper-case digits do not count, so a 32-character value with A to F in it is rejected.
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceLanguage, LanguageAndLocaleNamesParse) {
  struct Case {
    const char* text;
    std::optional<SystemLanguage> language;
  };
  // The language code must match as a whole: "zhx" and "english" give no value although they begin
  // like known codes. For Chinese, the region or script picks the variant, and a bare "zh" stays
  // the general one.
  const std::vector<Case> cases = {
      {"en", SystemLanguage::English},
      {"EN", SystemLanguage::English},
      {"en_US", SystemLanguage::English},
      {"en_GB.UTF-8", SystemLanguage::English},
      {"en-AU", SystemLanguage::English},
      {"en.UTF-8", SystemLanguage::English},
      {"zh", SystemLanguage::Chinese},
      {"zh.UTF-8", SystemLanguage::Chinese},
      {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
      {"zh-Hans", SystemLanguage::ChineseSimplified},
      {"zh_SG", SystemLanguage::ChineseSimplified},
      {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
      {"zh_HK", SystemLanguage::ChineseTraditional},
      {"zh-Hant-TW", SystemLanguage::ChineseTraditional},
      {"", std::nullopt},
      {"fr_FR.UTF-8", std::nullopt},
      {"english", std::nullopt},
      {"zhx", std::nullopt},
      {"e", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Device::ParseLanguage(c.text), c.language) << "\"" << c.text << "\"";
}

// Sets the three locale variables for one test and puts the old values back afterwards.
class DeviceLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) {
      const char* old = std::getenv(v);
      // The value is copied into a string at once, because the pointer from getenv may not outlive
      // the unsetenv below.
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(v);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      // A variable that was set but empty is put back as empty, while one that was absent is
      // removed again; the optional keeps the two apart.
      if (saved_[i])
        setenv(kVars[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kVars[i]);
    }
  }
  // The order is the order of precedence, and the test's values array relies on the same
  // positions.
  static constexpr const char* kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
  TempDir dir_;
};

TEST_F(DeviceLocaleTest, TheLanguageComesFromTheOverrideElseTheFirstLocaleVariableSet) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    SystemLanguage expected;
  };
  // The first non-empty variable decides alone: "C" in LC_ALL gives English even though LANG names
  // Chinese. A language that cannot be parsed gives Unknown, but C, POSIX and no variable at all
  // give English.
  const std::vector<Case> cases = {
      {nullptr, nullptr, nullptr, SystemLanguage::English},
      {nullptr, nullptr, "zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
      {nullptr, "zh_TW.UTF-8", "en_US.UTF-8", SystemLanguage::ChineseTraditional},
      {"en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", SystemLanguage::English},
      {"", "", "zh", SystemLanguage::Chinese},  // empty variables are skipped
      {"C", nullptr, "zh_CN.UTF-8", SystemLanguage::English},
      {nullptr, nullptr, "C.UTF-8", SystemLanguage::English},
      {nullptr, nullptr, "POSIX", SystemLanguage::English},
      {nullptr, nullptr, "de_DE.UTF-8", SystemLanguage::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " + (c.lcMessages ? c.lcMessages : "-") + " / " +
                 (c.lang ? c.lang : "-"));
    const char* values[] = {c.lcAll, c.lcMessages, c.lang};
    for (size_t i = 0; i < 3; ++i) {
      if (values[i])
        setenv(kVars[i], values[i], 1);
      else
        unsetenv(kVars[i]);
    }
    EXPECT_EQ(Device(dir_.path()).systemLanguage(), c.expected);
  }

  // The last case left LC_ALL and LC_MESSAGES unset, so LANG decides once the override is taken
  // away.
  setenv("LANG", "zh_CN.UTF-8", 1);
  Device overridden(dir_.path(), SystemLanguage::English);
  EXPECT_EQ(overridden.systemLanguage(), SystemLanguage::English);
  overridden.setLanguage(std::nullopt);
  EXPECT_EQ(overridden.systemLanguage(), SystemLanguage::ChineseSimplified);
  overridden.setLanguage(SystemLanguage::Chinese);
  EXPECT_EQ(overridden.systemLanguage(), SystemLanguage::Chinese);
}

TEST(DeviceIdentifier, IsMadeOnceStoredAndTheSameForEveryLaterInstance) {
  TempDir dir;
  const auto data = dir.path() / "data";  // not there yet
  // This Device is a temporary, gone by the end of the statement, so the later instance has just
  // the file to go by.
  const std::string id = Device(data).deviceUniqueIdentifier();
  EXPECT_TRUE(IsIdentifier(id)) << id;
  EXPECT_EQ(ReadBytes(data / "device-id"), id + "\n");

  Device again(data);
  EXPECT_EQ(again.deviceUniqueIdentifier(), id);
  EXPECT_EQ(again.deviceUniqueIdentifier(), id);
  // Nothing but the identifier file is left behind.
  std::vector<std::string> names;
  // Listing the whole folder also catches a temporary file left over from writing the identifier.
  for (const auto& e : std::filesystem::directory_iterator(data))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"device-id"});
}

TEST(DeviceIdentifier, DiffersBetweenInstallations) {
  std::set<std::string> ids;
  for (int i = 0; i < 8; ++i) {
    TempDir dir;
    ids.insert(Device(dir.path()).deviceUniqueIdentifier());
  }
  EXPECT_EQ(ids.size(), 8u);
}

TEST(DeviceIdentifier, AStoredIdentifierIsKeptAndAMalformedOneReplaced) {
  TempDir dir;
  const std::string stored = "0123456789abcdef0123456789abcdef";
  // The unnamed stream closes at the end of this statement, so the file is complete before Device
  // reads it.
  std::ofstream(dir.path() / "device-id") << stored << "\n";
  EXPECT_EQ(Device(dir.path()).deviceUniqueIdentifier(), stored);

  // These break the format in turn by being empty, too short, upper-case, and by one letter
  // outside a to f.
  for (const std::string bad :
       {"", "short", "0123456789ABCDEF0123456789ABCDEF", "g123456789abcdef0123456789abcdef"}) {
    SCOPED_TRACE(bad);
    std::ofstream(dir.path() / "device-id", std::ios::trunc) << bad;
    const std::string id = Device(dir.path()).deviceUniqueIdentifier();
    EXPECT_TRUE(IsIdentifier(id)) << id;
    EXPECT_EQ(ReadBytes(dir.path() / "device-id"), id + "\n");
    // A second instance must give the same value, which shows that the replacement was stored and
    // is not made anew each time.
    EXPECT_EQ(Device(dir.path()).deviceUniqueIdentifier(), id);
  }
}

}  // namespace
