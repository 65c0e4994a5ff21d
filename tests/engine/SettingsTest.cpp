// Build settings: a flat JSON object of texts, and errors that name the file and the fault.
#include "engine/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestPlatform.h"

namespace {

using engine::Settings;
using testsupport::TempDir;

// Checks what loading a JSON settings file yields and how typed reads treat a stored text. The
// fixture writes documents into its own temporary folder, and the load tests inspect the returned
// settings together with the error text. The parameterized part uses no file: it sets one key in
// memory, reads it through number() and count(), and compares the results and the lines logged to
// a TestPlatform created before the reads.
class SettingsTest : public ::testing::Test {
 protected:
  // The stream is a temporary, closed at the end of its statement, so the returned path names a
  // complete file. Binary mode keeps the bytes as given.
  std::filesystem::path write(const std::string& text) {
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
    return file_;
  }
  TempDir dir_;
  // Must stay declared after dir_, whose path it reads: members are initialized in declaration
  // order.
  std::filesystem::path file_ = dir_.path() / "settings.json";
};

TEST_F(SettingsTest, AFlatObjectOfTextsLoads) {
  std::string error = "stale";
  Settings s = Settings::Load(
      write(R"({"application_identifier": "com.x", "share_text": "分享 \"quoted\"", "empty": ""})"), &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.get("application_identifier"), "com.x");
  EXPECT_EQ(s.get("share_text"), "分享 \"quoted\"");
  // find() keeps an empty text apart from an absent key: the first gives an optional holding "",
  // the second nullopt.
  EXPECT_EQ(s.find("empty"), std::optional<std::string>(""));
  EXPECT_EQ(s.find("absent"), std::nullopt);
  EXPECT_EQ(s.get("absent", "fallback"), "fallback");
  EXPECT_EQ(s.values().size(), 3u);
}

TEST_F(SettingsTest, TheShippedSettingsLoad) {
  std::string error;
  Settings s = Settings::Load(testsupport::SourceAssetsDir() / "settings.json", &error);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(s.get("application_identifier").empty());
  EXPECT_FALSE(s.get("config_server").empty());
}

TEST_F(SettingsTest, FaultsNameTheFileAndWhatIsWrongAndLeaveNoSettings) {
  struct Case {
    const char* name;
    std::string text;                    // written to the file; "<missing>" writes nothing
    std::vector<std::string> mentioned;  // in the error besides the file name
  };
  // Byte positions count from 1: in the trailing comma case byte 11 is the closing brace, and in
  // the out-of-range case byte 21 is the last digit of 1e309, which exceeds the largest double,
  // about 1.8e308.
  const std::vector<Case> cases = {
      {"missing file", "<missing>", {"does not exist"}},
      {"empty file", "", {"not valid JSON", "line 1, column 1"}},
      {"bad JSON on line 3", "{\n  \"a\": \"x\",\n  \"b\": oops\n}", {"not valid JSON", "line 3, column"}},
      {"trailing comma", R"({"a": "x",})", {"not valid JSON", "byte 11"}},
      {"not an object", R"(["a", "b"])", {"object"}},
      {"a number value", R"({"a": "x", "application_version": 2})", {"\"application_version\"", "number"}},
      {"a nested object", R"({"urls": {"privacy": "p"}})", {"\"urls\"", "object"}},
      {"a null value", R"({"feedback_address": null})", {"\"feedback_address\"", "null"}},
      {"a number out of range", R"({"a": "x", "b": 1e309})", {"number out of range", "at byte 21"}},
      {"nesting too deep",
       "{\"a\": " + std::string(10000, '[') + std::string(10000, ']') + "}",
       {"nesting deeper"}},
      {"an 8 MB key", "{\"" + std::string(8 << 20, 'k') + "\": 1}", {"more than the limit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path. Without this, a missing-file case placed later in the table would
    // find the document of the case before it.
    std::filesystem::remove(file_);
    if (c.text != "<missing>")
      write(c.text);
    std::string error;
    Settings s = Settings::Load(file_, &error);
    EXPECT_TRUE(s.values().empty());
    EXPECT_NE(error.find(file_.string()), std::string::npos) << error;
    for (const auto& m : c.mentioned)
      EXPECT_NE(error.find(m), std::string::npos) << "'" << m << "' not in: " << error.substr(0, 500);
    // The key of 8 << 20 = 8388608 bytes puts this bound to the test: an error quoting it whole
    // would be far over 500.
    EXPECT_LT(error.size(), 500u) << "the error must not echo the document";
  }
}

TEST_F(SettingsTest, AByteOrderMarkAtTheStartIsNotPartOfTheDocument) {
  std::string error;
  Settings s = Settings::Load(write("\xEF\xBB\xBF{\"a\": \"x\"}"), &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.get("a"), "x");
}

TEST_F(SettingsTest, AFolderIsNotASettingsFile) {
  std::string error;
  Settings s = Settings::Load(dir_.path(), &error);
  EXPECT_TRUE(s.values().empty());
  EXPECT_NE(error.find(dir_.path().string()), std::string::npos);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(SettingsTest, LoadingWithoutAnErrorTextStillFailsQuietly) {
  EXPECT_TRUE(Settings::Load(dir_.path() / "absent.json").values().empty());
}

struct RangeCase {
  const char* name;
  const char* text;    // nullptr: the key is absent
  double number;       // number("k", 7, 0, 100)
  int64_t count;       // count("k", 7, 0, 100)
  bool numberRefused;  // an error line for number()
  bool countRefused;   // an error line for count()
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsRange : public ::testing::TestWithParam<RangeCase> {};

// The default 7 comes back for an absent key and for a refused text alike, so the log count is
// what tells them apart. For "0.25", number() gives 0.25 and logs nothing, while count() gives 7
// and logs one line.
TEST_P(SettingsRange, OutOfRangeIsAnErrorNamingKeyAndValueThenTheDefault) {
  const RangeCase& c = GetParam();
  testsupport::TestPlatform platform;
  Settings s;
  if (c.text)
    s.set("k", c.text);
  EXPECT_EQ(s.number("k", 7, 0, 100), c.number);
  EXPECT_EQ(platform.log().count("setting k: \"" + std::string(c.text ? c.text : "") +
                                 "\" is not a number from 0 to 100; using 7"),
            c.numberRefused ? 1u : 0u)
      << ::testing::PrintToString(platform.log().lines());
  // The messages differ in "a number" and "a whole number", so a line logged by number() above is
  // not counted here.
  EXPECT_EQ(s.count("k", 7, 0, 100), c.count);
  EXPECT_EQ(platform.log().count("setting k: \"" + std::string(c.text ? c.text : "") +
                                 "\" is not a whole number from 0 to 100; using 7"),
            c.countRefused ? 1u : 0u)
      << ::testing::PrintToString(platform.log().lines());
}

// The name of a case becomes part of its test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsRange,
    ::testing::Values(
        RangeCase{"Absent", nullptr, 7, 7, false, false}, RangeCase{"InRange", "12", 12, 12, false, false},
        RangeCase{"Fraction", "0.25", 0.25, 7, false, true},
        RangeCase{"Bounds", "100", 100, 100, false, false},
        RangeCase{"Exponent", "1e2", 100, 100, false, false}, RangeCase{"Huge", "1e11", 7, 7, true, true},
        RangeCase{"Overflowing", "1e400", 7, 7, true, true}, RangeCase{"Infinite", "inf", 7, 7, true, true},
        RangeCase{"NotANumber", "nan", 7, 7, true, true}, RangeCase{"Negative", "-1", 7, 7, true, true},
        RangeCase{"Unit", "5s", 7, 7, true, true}, RangeCase{"Hex", "0x10", 7, 7, true, true},
        RangeCase{"Spaces", " 5", 7, 7, true, true}, RangeCase{"Empty", "", 7, 7, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRangeLog, AValueWithControlsIsShownEscaped) {
  testsupport::TestPlatform platform;
  Settings s;
  s.set("k", "\x1b[2J");
  EXPECT_EQ(s.number("k", 1, 0, 2), 1);
  EXPECT_TRUE(platform.log().contains("setting k: \"\\x1b[2J\" is not a number"));
}

}  // namespace
