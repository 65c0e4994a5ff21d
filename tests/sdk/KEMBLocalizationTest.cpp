// KEMBLocalization: the string files' line rules, the language choice and the lookup fallbacks,
// and the shipped files' coverage of every id the program looks up.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBRuntime.h"
#include "tests/sdk/KembLines.h"
#include "tests/support/Printers.h"
#include "tests/support/TestPlatform.h"

using Kemb::KEMBLocalization;
using testsupport::TempDir;
using testsupport::TestPlatform;

namespace {

// The "KEMBMSG" lines of the log, with their levels.
// String files written into a scratch assets folder; a fresh SDK runtime (and so string table) for
// each test.
class StringFiles : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    auto dir = assets_.path() / "Resources" / "localizations";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (name + ".txt"), std::ios::binary) << text;
  }
  TestPlatform& platform(engine::SystemLanguage language) {
    platform_.emplace(language, assets_.path());
    return *platform_;
  }

  TempDir assets_;
  std::optional<TestPlatform> platform_;
  Kemb::KEMBRuntime::Scope sdk_{Kemb::KEMBRuntime::Networks::Manual};
};

const char* kSdkFile =
    "# SDK file\n"
    "shared|SDK text|SDK 文本\n"
    "sdkonly|Only SDK|仅 SDK\n";

const char* kGameFile =
    "# comment|Not|An entry\n"
    "\n"
    "     \n"
    "shared|Game text|游戏文本\r\n"
    "  spaced id \t| padded english  |  中文 \r\n"
    "twolines|First\\nSecond|第一行\\n第二行\n"
    "englishonly|English only\\nhere\n"
    "blankzh|Blank Chinese|   \n"
    "blankboth|  |  \n"
    "idonly\n"
    "emptycols|||\n"
    "extra|E|Z|third|fourth\n"
    "dup|old|旧\n"
    "dup|new|新\n"
    "wide|Wide\xE3\x80\x80|\xE3\x80\x80全角\xC2\xA0\n"
    "tabbed|\tTabbed\t|\t制表\t\n"
    "nolf|Last line|最后一行";

}  // namespace

TEST_F(StringFiles, EnglishDeviceLooksUpColumnOne) {
  write("kembstring", kSdkFile);
  write("string", kGameFile);
  TestPlatform& tp = platform(engine::SystemLanguage::English);
  struct Case {
    const char* id;
    const char* text;
  };
  const Case cases[] = {
      {"shared", "Game text"},          // the game's file wins over the SDK's
      {"sdkonly", "Only SDK"},          // ids only the SDK defines stay
      {"spaced id", "padded english"},  // the id and the column are trimmed, the CR is gone
      {"twolines", "First\nSecond"},    // backslash-n becomes a line break
      {"englishonly", "English only\nhere"},
      {"extra", "E"},
      {"dup", "new"},  // a later line replaces an earlier one
      {"wide", "Wide"},
      {"tabbed", "Tabbed"},
      {"nolf", "Last line"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KEMBLocalization::getString(c.id), c.text) << c.id;
  EXPECT_EQ(KEMBLocalization::currentLanguageIndex(), KEMBLocalization::STRING_ENGLISH);
  EXPECT_TRUE(KembLines(tp.log()).empty());
}

TEST_F(StringFiles, AByteOrderMarkDoesNotHideTheFirstId) {
  write("kembstring", "\xEF\xBB\xBFsdkfirst|SDK first|SDK 第一\n");
  write("string",
        "\xEF\xBB\xBF"
        "first|First|第一\r\nsecond|Second|第二\r\n");
  platform(engine::SystemLanguage::English);
  EXPECT_EQ(KEMBLocalization::getString("first"), "First");
  EXPECT_EQ(KEMBLocalization::getString("second"), "Second");
  EXPECT_EQ(KEMBLocalization::getString("sdkfirst"), "SDK first");
}

TEST_F(StringFiles, ChineseDeviceLooksUpColumnTwoAndFallsBackToEnglishThenTheId) {
  write("kembstring", kSdkFile);
  write("string", kGameFile);
  TestPlatform& tp = platform(engine::SystemLanguage::ChineseSimplified);
  struct Case {
    const char* id;
    const char* text;
    const char* debugLine;  // expected fallback line, or nullptr
  };
  const Case cases[] = {
      {"shared", "游戏文本", nullptr},
      {"spaced id", "中文", nullptr},
      {"twolines", "第一行\n第二行", nullptr},
      {"extra", "Z", nullptr},
      {"dup", "新", nullptr},
      {"wide", "全角", nullptr},  // Unicode white space is trimmed too
      {"tabbed", "制表", nullptr},
      // Too few columns: the English text, trimmed, with backslash-n left as written.
      {"englishonly", "English only\\nhere", "can not find this language englishonly"},
      {"idonly", "idonly", "can not find this language idonly"},
      // A Chinese column of spaces: the English text, or the id when that is blank too.
      {"blankzh", "Blank Chinese", "this language is empty blankzh"},
      {"blankboth", "blankboth", "this language is empty blankboth"},
      {"emptycols", "emptycols", "this language is empty emptycols"},
  };
  for (const Case& c : cases) {
    tp.log().clear();
    EXPECT_EQ(KEMBLocalization::getString(c.id), c.text) << c.id;
    auto lines = KembLines(tp.log());
    if (!c.debugLine) {
      EXPECT_TRUE(lines.empty()) << c.id;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.id;
    EXPECT_EQ(lines[0].line, std::string("KEMBMSG KEMBLocalization adver ") + c.debugLine);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
  }
  EXPECT_EQ(KEMBLocalization::currentLanguageIndex(), KEMBLocalization::STRING_CHINESE);
}

TEST_F(StringFiles, EveryChineseVariantPicksTheChineseColumn) {
  write("string", "k|en|zh\n");
  const std::pair<engine::SystemLanguage, const char*> cases[] = {
      {engine::SystemLanguage::Chinese, "zh"},
      {engine::SystemLanguage::ChineseSimplified, "zh"},
      {engine::SystemLanguage::ChineseTraditional, "zh"},
      {engine::SystemLanguage::English, "en"},
      {engine::SystemLanguage::Unknown, "en"},
  };
  for (auto [language, text] : cases) {
    KEMBLocalization::reset();
    platform_.reset();
    platform(language);
    EXPECT_EQ(KEMBLocalization::getString("k"), text);
  }
}

TEST_F(StringFiles, UnknownIdsAndCommentsReturnTheIdWithAnErrorLine) {
  write("kembstring", kSdkFile);
  write("string", kGameFile);
  TestPlatform& tp = platform(engine::SystemLanguage::English);
  KEMBLocalization::getString("shared");  // builds the table
  // Ids are compared exactly: stored ids are trimmed, the requested one is not.
  for (const char* id : {"missing", "# comment", " shared", "shared ", "Shared", ""}) {
    tp.log().clear();
    EXPECT_EQ(KEMBLocalization::getString(id), id);
    auto lines = KembLines(tp.log());
    ASSERT_EQ(lines.size(), 1u) << id;
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[0].line, std::string("KEMBMSG KEMBLocalization adver can not find this id ") + id);
  }
}

TEST_F(StringFiles, MissingFilesLeaveAnEmptyTableBuiltOnce) {
  TestPlatform& tp = platform(engine::SystemLanguage::English);
  EXPECT_EQ(KEMBLocalization::getString("start"), "start");
  EXPECT_EQ(tp.log().count("Read Local Config file failed"), 2u);  // both files, once
  write("string", "start|Start|开始\n");                           // too late: the table is built
  EXPECT_EQ(KEMBLocalization::getString("start"), "start");
  EXPECT_EQ(tp.log().count("Read Local Config file failed"), 2u);
  EXPECT_EQ(tp.log().count("can not find this id start"), 2u);
}

TEST(ShippedStrings, EveryIdTheProgramLooksUpHasEnglishAndChineseText) {
  const char* ids[] = {"mission",     "shoot", "awesome", "nextmission", "apptitle",
                       "appsubtitle", "start", "appname", "Privacy",     "Feedback"};
  std::map<std::string, std::string> english;
  for (auto language : {engine::SystemLanguage::English, engine::SystemLanguage::Chinese}) {
    TestPlatform tp(language);
    Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);
    for (const char* id : ids) {
      std::string text = KEMBLocalization::getString(id);
      EXPECT_FALSE(text.empty()) << id;
      if (language == engine::SystemLanguage::English)
        english[id] = text;
      else
        EXPECT_NE(text, english[id]) << id << " has no Chinese text of its own";
    }
    EXPECT_TRUE(KembLines(tp.log()).empty()) << "a lookup fell back";
  }
}

TEST(ShippedStrings, TheGameNameOverridesTheSdkDefault) {
  TestPlatform tp(engine::SystemLanguage::English);
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);
  EXPECT_EQ(KEMBLocalization::getString("appname"), "Mirrorshot");
  EXPECT_EQ(KEMBLocalization::getString("Feedback"), "Feedback");
}
