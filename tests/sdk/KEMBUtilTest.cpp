// KEMBUtil: log lines byte for byte, preferences and the launch counter, shipped files.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/GameObject.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/KEMBUtil.h"
#include "tests/sdk/KembLines.h"
#include "tests/support/Printers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"

using Kemb::KEMBUtil;
using testsupport::TempDir;
using testsupport::TestPlatform;

namespace {

// The "KEMBMSG" lines of the log, with their levels.
}  // namespace

// Checks the static helpers of KEMBUtil through what they leave behind: log lines, stored
// preferences, file contents and label texts. The helpers take no platform argument, so a test
// that touches the log, the preferences or files creates a TestPlatform first. Log checks read
// back through KembLines, which keeps the entries starting with "KEMBMSG", so other output in the
// sink does not count. Asset tests fill a TempDir and hand its path to the platform, with the
// subfolders Resources and StreamingAssets standing for the two lookups.
TEST(KEMBUtilLog, EveryTypeWritesOneLineAtItsLevel) {
  TestPlatform tp;
  struct Case {
    int type;
    engine::LogLevel level;
  };
  // Types 2 and 3 raise the level and the rest expect Info. The rows 0 and -7 lie outside 1 to 5
  // and must still give a line instead of being dropped.
  const Case cases[] = {{1, engine::LogLevel::Info},    {5, engine::LogLevel::Info},
                        {2, engine::LogLevel::Warning}, {3, engine::LogLevel::Error},
                        {4, engine::LogLevel::Info},    {0, engine::LogLevel::Info},
                        {-7, engine::LogLevel::Info}};
  for (const Case& c : cases) {
    // Cleared for each row, so the count of one below belongs to this type alone.
    tp.log().clear();
    KEMBUtil::KEMBLog(c.type, "SomeTag adver", "hello | world");
    auto lines = KembLines(tp.log());
    ASSERT_EQ(lines.size(), 1u) << "type " << c.type;
    EXPECT_EQ(lines[0].line, "KEMBMSG SomeTag adver hello | world") << "type " << c.type;
    EXPECT_EQ(lines[0].level, c.level) << "type " << c.type;
  }
}

TEST(KEMBUtilLog, EmptyOrNullTagOrMessageLeavesTheSeparatorsInPlace) {
  TestPlatform tp;
  const char* none = nullptr;  // a game passing a null C string: missing counts as empty
  KEMBUtil::KEMBLog(1, "", "msg");
  KEMBUtil::KEMBLog(1, "Tag", "");
  // orEmpty turns none into an empty string, so this line must end right after the separator that
  // follows the tag.
  KEMBUtil::KEMBLog(1, KEMBUtil::TAG, KEMBUtil::orEmpty(std::nullopt));
  KEMBUtil::KEMBLog(1, none, "msg");
  KEMBUtil::KEMBLog(3, "Tag", none);
  KEMBUtil::KEMBLog(1, none, none);
  auto lines = KembLines(tp.log());
  ASSERT_EQ(lines.size(), 6u);
  // Two spaces: one separator follows the prefix, the empty tag adds nothing, and the second
  // separator precedes the message.
  EXPECT_EQ(lines[0].line, "KEMBMSG  msg");
  EXPECT_EQ(lines[1].line, "KEMBMSG Tag ");
  EXPECT_EQ(lines[2].line, "KEMBMSG KEMBUtil ");
  EXPECT_EQ(lines[3].line, "KEMBMSG  msg");
  EXPECT_EQ(lines[4].line, "KEMBMSG Tag ");
  EXPECT_EQ(lines[4].level, engine::LogLevel::Error);
  EXPECT_EQ(lines[5].line, "KEMBMSG  ");
}

TEST(KEMBUtilLog, AnEchoedHugeValueIsCutToABoundedLine) {
  TestPlatform tp;
  const std::string name(8 << 20, 'n');  // an 8 MB placement name from a configuration
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, "Tag", "can not find placement name " + name);
  auto lines = KembLines(tp.log());
  ASSERT_EQ(lines.size(), 1u);
  // The 40 spare bytes leave room for the note added at the cut, which is 19 characters here: "...
  // (8388648 bytes)".
  EXPECT_LE(lines[0].line.size(), KEMBUtil::kMaxLogLineBytes + 40);
  EXPECT_EQ(lines[0].line.rfind("KEMBMSG Tag can not find placement name nnn", 0), 0u);
  // The note gives the length before the cut: 8 for "KEMBMSG ", 4 for "Tag ", 28 for the words
  // before the name, then 8388608 for the name, 8388648 in total.
  EXPECT_NE(lines[0].line.find("... (" + std::to_string(8 + 4 + 28 + name.size()) + " bytes)"),
            std::string::npos);
}

TEST(KEMBUtilText, NoneAndEmptyAreNullOrEmptyButSpacesAreNot) {
  EXPECT_TRUE(KEMBUtil::isNullorEmptyString(std::nullopt));
  EXPECT_TRUE(KEMBUtil::isNullorEmptyString(std::string()));
  // No trimming takes place: a single space counts as content.
  EXPECT_FALSE(KEMBUtil::isNullorEmptyString(std::string(" ")));
  EXPECT_FALSE(KEMBUtil::isNullorEmptyString(std::string("x")));
}

TEST(KEMBUtilPreferences, AbsentKeysReadAsNoneAndMinusOne) {
  TestPlatform tp;
  EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig"), std::nullopt);
  EXPECT_EQ(KEMBUtil::getPreferenceInt("Level"), -1);

  KEMBUtil::setPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG, "");
  EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig"), std::optional<std::string>(""));  // empty, not none
  KEMBUtil::setPreferenceInt("Level", 0);
  EXPECT_EQ(KEMBUtil::getPreferenceInt("Level"), 0);
  // A stored -1 reads the same as an absent key, so a caller of getPreferenceInt cannot tell the
  // two apart.
  KEMBUtil::setPreferenceInt("Level", -1);
  EXPECT_EQ(KEMBUtil::getPreferenceInt("Level"), -1);

  KEMBUtil::delPreference("Level");
  KEMBUtil::delPreference("gbconfig");
  // Deleting a key that does not exist must pass quietly.
  KEMBUtil::delPreference("never-stored");
  EXPECT_EQ(KEMBUtil::getPreferenceInt("Level"), -1);
  EXPECT_EQ(KEMBUtil::getPreferenceString("gbconfig"), std::nullopt);
}

TEST(KEMBUtilPreferences, ValuesSurviveARestart) {
  TestPlatform tp;
  // Quotes, a bar, a comma and multi-byte characters would reveal a store that splits or escapes
  // its values wrongly.
  KEMBUtil::setPreferenceString(KEMBUtil::PREFERENCE_TAG_ADCONFIG, "{\"a\":\"中文|,\"}");
  // The constant is a key prefix: with "banner_position" appended it must give
  // "last_show_index_banner_position", the literal key read below. Spelling the keys out there
  // makes a changed constant fail, since it would orphan values already stored.
  KEMBUtil::setPreferenceInt(std::string(KEMBUtil::PREFERENCE_TAG_LASTSHOWINDEX) + "banner_position", 2);
  tp.restart();
  EXPECT_EQ(KEMBUtil::getPreferenceString("adconfig"), std::optional<std::string>("{\"a\":\"中文|,\"}"));
  EXPECT_EQ(KEMBUtil::getPreferenceInt("last_show_index_banner_position"), 2);
}

TEST(KEMBUtilPreferences, AppRunCountReadsZeroForAbsentZeroOrNegative) {
  TestPlatform tp;
  EXPECT_EQ(KEMBUtil::AppRunCount(), 0);  // absent
  struct Case {
    int32_t stored;
    int32_t read;
  };
  // Negative values are clamped to 0 on reading, which also covers the -1 that an absent key
  // gives. INT32_MAX must come back unchanged.
  for (Case c :
       {Case{0, 0}, Case{-1, 0}, Case{-500, 0}, Case{1, 1}, Case{7, 7}, Case{INT32_MAX, INT32_MAX}}) {
    KEMBUtil::setPreferenceInt("appruncount", c.stored);
    EXPECT_EQ(KEMBUtil::AppRunCount(), c.read) << "stored " << c.stored;
  }
  // The overload with an argument writes the counter. Reading the raw preference next shows that
  // both overloads use the same key.
  KEMBUtil::AppRunCount(7);
  EXPECT_EQ(KEMBUtil::getPreferenceInt(KEMBUtil::PREFERENCE_TAG_APPRUNCOUNT), 7);
  EXPECT_EQ(KEMBUtil::AppRunCount(), 7);
}

TEST(KEMBUtilDevice, DeviceIdIsStableAndNotEmpty) {
  TestPlatform tp;
  std::string id = KEMBUtil::DeviceID();
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(KEMBUtil::DeviceID(), id);
  tp.restart();
  // The id must be the same after a restart too, not just between two calls in one run.
  EXPECT_EQ(KEMBUtil::DeviceID(), id);
}

TEST(KEMBUtilAssets, ResourceTextIsReadAndMissingEmptyOrHugeGivesNoneWithAnErrorLineSayingWhich) {
  TempDir assets;
  testsupport::WriteBytes(assets.path() / "Resources" / "cfg" / "present.txt", "a|b\n");
  testsupport::WriteBytes(assets.path() / "Resources" / "cfg" / "empty.txt", "");
  TestPlatform tp(engine::SystemLanguage::English, assets.path());

  // The caller names neither the Resources folder nor the extension; the lookup adds both. The
  // final newline stays in the text.
  EXPECT_EQ(KEMBUtil::getStringFromAssets("cfg/present"), std::optional<std::string>("a|b\n"));
  EXPECT_TRUE(KembLines(tp.log()).empty());

  // One byte over the limit: 8 * 1024 * 1024 is 8388608, so this file has 8388609. Both numbers
  // appear in the expected message.
  testsupport::WriteBytes(assets.path() / "Resources" / "cfg" / "huge.txt",
                          std::string(8 * 1024 * 1024 + 1, 'x'));
  // The line names what was wrong with the file after the usual words.
  struct Case {
    const char* name;
    // An owned string, because the expected reason contains the temporary folder's path, known
    // only at run time.
    std::string why;
  };
  for (const Case& c : {Case{"cfg/empty", (assets.path() / "Resources/cfg/empty.txt").string() + " is empty"},
                        Case{"cfg/missing", "no " + (assets.path() / "Resources/cfg/missing").string() +
                                                ".txt, .json or .bytes"},
                        Case{"cfg/huge", (assets.path() / "Resources/cfg/huge.txt").string() +
                                             " is 8388609 bytes, more than the limit of 8388608"}}) {
    tp.log().clear();
    EXPECT_EQ(KEMBUtil::getStringFromAssets(c.name), std::nullopt) << c.name;
    auto lines = KembLines(tp.log());
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    // The sentence is compared exactly, odd wording included, and just the part in parentheses
    // differs by cause. Rewording the message means changing this test with it.
    EXPECT_EQ(lines[0].line,
              std::string("KEMBMSG KEMBUtil Read Local Config file failed, confirm Resources/") + c.name +
                  ".* is exist. (" + c.why + ")");
  }
}

TEST(KEMBUtilAssets, StreamingAssetIsReadWholeAndMissingGivesNoneWithoutALogLine) {
  TempDir assets;
  // Mixed CRLF and LF endings and non-ASCII text show that the content comes back byte for byte,
  // with no newline conversion.
  const std::string doc = "{\r\n  \"channel\": \"渠道\"\n}\n";
  testsupport::WriteBytes(assets.path() / "StreamingAssets" / "gbcfg.json", doc);
  TestPlatform tp(engine::SystemLanguage::English, assets.path());
  // Unlike the resource lookup, this one takes the file name with its extension.
  EXPECT_EQ(KEMBUtil::getStringFromStreamingAssets("gbcfg.json"), std::optional<std::string>(doc));
  // A missing streaming asset is an ordinary answer here, not an error, hence the empty log
  // checked below.
  EXPECT_FALSE(KEMBUtil::getStringFromStreamingAssets("adcfg.json").has_value());
  EXPECT_TRUE(KembLines(tp.log()).empty());
}

TEST(KEMBUtilSetString, AppliesEachLookupAndIgnoresNone) {
  TempDir assets;
  // A row holds the key, the English text and the Chinese text. The platform runs in Chinese, so
  // "start" must resolve to the third field.
  testsupport::WriteBytes(assets.path() / "Resources" / "localizations" / "kembstring.txt",
                          "start|Start|开始\n");
  testsupport::WriteBytes(assets.path() / "Resources" / "localizations" / "string.txt", "shoot|Shoot|发射\n");
  TestPlatform tp(engine::SystemLanguage::Chinese, assets.path());
  Kemb::KEMBRuntime::Scope sdk(Kemb::KEMBRuntime::Networks::Manual);  // a fresh string table

  engine::World world;
  auto* a = world.CreateObject("a")->AddComponent<engine::UIText>();
  auto* b = world.CreateObject("b")->AddComponent<engine::UIText>();
  a->text = "before-a";
  b->text = "before-b";

  // A null table and an empty one must both leave the labels as they were.
  KEMBUtil::setString(nullptr);
  std::map<engine::UIText*, std::string> none;
  KEMBUtil::setString(&none);
  EXPECT_EQ(a->text, "before-a");
  EXPECT_EQ(b->text, "before-b");

  // The map goes from label to string key. The two keys come from different files, "start" from
  // kembstring.txt and "shoot" from string.txt, so one call has to find entries of both.
  std::map<engine::UIText*, std::string> table{{a, "start"}, {b, "shoot"}};
  KEMBUtil::setString(&table);
  EXPECT_EQ(a->text, "开始");
  EXPECT_EQ(b->text, "发射");
}
