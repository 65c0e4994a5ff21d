// The bounded JSON reader: every refusal is a JsonReadError naming the source and, where it can,
// the byte; limits hold before a value is built; text helpers never split a character.
#include "engine/JsonReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/TextFile.h"
#include "tests/support/TestPlatform.h"

namespace {

using engine::JsonLimits;
using engine::JsonReader;
using engine::JsonReadError;

// Feeds JSON text, files and strings to the reader and its text helpers, and checks both what
// comes back and how a refusal is worded. Two builders make documents whose nesting depth is known
// exactly, so the limit can be met or passed by one level. Table cases run in a try block: a call
// that returns reaches ADD_FAILURE, and one that throws has its source, reason and position
// examined in the catch. Tests that need a file write it into a temporary directory of their own.
std::string Nested(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Each level adds the five bytes {"a": so the brace that opens level n stands at byte 5 * (n - 1)
// + 1, counted from 1. Level 65 therefore opens at byte 64 * 5 + 1 = 321, the position the limit
// test expects.
std::string NestedObjects(size_t depth) {
  std::string out;
  for (size_t i = 0; i < depth; ++i)
    out += "{\"a\":";
  return out + "1" + std::string(depth, '}');
}

TEST(JsonReader, RefusesWhatIsOutsideTheLimitsWithTheSourceAndTheByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string reason;                   // a part of the reason
    std::optional<std::size_t> position;  // none: about the whole document
  };
  // The text before the arrays is 41 bytes and its object is already level 1, so the 64th bracket
  // opens level 65, at byte 41 + 64 = 105.
  const std::string deep = "{\"advertparam_levelend_it_levelinterval\":" + Nested(100'000) + "}";
  // Six bytes before the filler and two after it put the document 8 bytes over the default limit.
  const std::string big = "{\"k\":\"" + std::string(JsonLimits{}.maxBytes, 'x') + "\"}";
  // Positions count from 1 and name the byte at which reading stops. For an overflowing number
  // that is its last byte: six bytes precede 1e309 in the object, so the refusal is at 6 + 5 = 11.
  // Empty text is refused at byte 1.
  const std::vector<Case> cases = {
      {"100,000-deep array under a key", deep, "nesting deeper than 64", 41 + 64},
      {"65 nested objects", NestedObjects(65), "nesting deeper than 64", 64 * 5 + 1},
      {"brackets inside a string do not count", "[\"[[[[\"," + Nested(65) + "]", "nesting deeper", 7 + 65},
      {"number overflow", R"({"a": 1e309})", "number out of range", 11},
      {"negative overflow in an array", R"([1, -1e309])", "number out of range", 10},
      {"ill-formed UTF-8", "{\"a\": \"\xC3\x28\"}", "not valid JSON", 9},
      {"trailing text", R"({"a": 1} x)", "not valid JSON", 10},
      {"empty", "", "not valid JSON", 1},
      {"over the size limit", big, "more than the limit of 1048576", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      JsonReader::Parse(c.text, "server answer");
      // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const JsonReadError& e) {
      EXPECT_EQ(e.source(), "server answer");
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
      EXPECT_EQ(e.position(), c.position) << e.what();
      // With a start of 0, rfind can match only at index 0, which makes this a test for the
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("server answer: ", 0), 0u) << e.what();
      EXPECT_LT(std::string(e.what()).size(), 400u) << "the message must not echo the document";
    }
  }
}

TEST(JsonReader, AcceptsWhatLiesOnTheLimits) {
  EXPECT_NO_THROW(JsonReader::Parse(Nested(64), "x"));
  // Nested(3) is six bytes and three levels, so both limits are met exactly and are inclusive;
  // each of the next two lines passes one of them by one.
  EXPECT_NO_THROW(JsonReader::Parse(Nested(3), "x", JsonLimits{.maxBytes = 6, .maxDepth = 3}));
  EXPECT_THROW(JsonReader::Parse(Nested(3), "x", JsonLimits{.maxBytes = 5, .maxDepth = 3}), JsonReadError);
  EXPECT_THROW(JsonReader::Parse(Nested(4), "x", JsonLimits{.maxBytes = 100, .maxDepth = 3}), JsonReadError);
  EXPECT_EQ(JsonReader::Parse("[1.7976931348623157e308]", "x")[0].get<double>(), 1.7976931348623157e308);
  // A leading byte-order mark is not part of the document.
  EXPECT_EQ(JsonReader::Parse("\xEF\xBB\xBF{\"a\": 1}", "x")["a"], 1);
}

TEST(JsonReader, KeepsValuesKeysAndOrderOfNestedDocuments) {
  auto doc = JsonReader::ParseObject(
      R"({"b": [1, {"c": null, "d": [true, -2, 3.5, "é"]}], "a": {}, "b2": []})", "x");
  EXPECT_EQ(
      doc, nlohmann::json::parse(R"({"b": [1, {"c": null, "d": [true, -2, 3.5, "é"]}], "a": {}, "b2": []})"));
  // Equality in nlohmann::json compares numbers by value across its integer types, so the stored
  // kind needs its own check.
  EXPECT_TRUE(doc["b"][0].is_number_unsigned());
  EXPECT_TRUE(doc["b"][1]["d"][1].is_number_integer());
}

TEST(JsonReader, ParseObjectRefusesOtherTopLevelValues) {
  try {
    // The text is well-formed JSON; only its top-level type is refused, and the whole message is
    // compared.
    JsonReader::ParseObject("[1]", "gbconfig");
    ADD_FAILURE() << "accepted";
  } catch (const JsonReadError& e) {
    EXPECT_STREQ(e.what(), "gbconfig: the document must be a JSON object, not array");
  }
}

TEST(JsonReader, ReadFileNamesThePathAndRefusesAnOversizeFileWithoutLoadingIt) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "doc.json";
  struct Case {
    const char* name;
    std::string text;  // "<missing>" writes nothing
    std::string reason;
  };
  // In the second case two bytes stand on the first line and 1e309 fills bytes 9 to 13 of the
  // file, which gives position 13. Writing in binary mode keeps the newline one byte on every
  // platform.
  const std::vector<Case> cases = {
      {"missing", "<missing>", "does not exist"},
      {"number overflow", "{\n \"a\": 1e309\n}", "at byte 13: number out of range"},
      {"over the limit", std::string(2000, ' ') + "{}", "is 2002 bytes, more than the limit of 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case wrote; remove does not throw when there is no file.
    std::filesystem::remove(file);
    // The temporary stream closes at the end of its statement, so the text is on disk before
    // ReadFile opens it.
    if (c.text != "<missing>")
      std::ofstream(file, std::ios::binary) << c.text;
    try {
      JsonReader::ReadFile(file, JsonLimits{.maxBytes = 1000});
      ADD_FAILURE() << "accepted";
    } catch (const JsonReadError& e) {
      EXPECT_EQ(e.source(), file.string());
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(JsonReader::ReadFile(dir.path()), JsonReadError);
}

TEST(TextFile, DropsALeadingByteOrderMarkOnly) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "strings.txt";
  // Only the mark at the start is dropped; the same three bytes after the newline are content. A
  // hex escape runs on through following hex digits, so the text after the mark must not begin
  // with one.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFid=1\n\xEF\xBB\xBF";
  EXPECT_EQ(engine::TextFile::Read(file), "id=1\n\xEF\xBB\xBF");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "";
  EXPECT_EQ(engine::TextFile::Read(file), "");
  std::string why;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "12345";
  // The optional result is empty on refusal and the reason goes to the string passed in; a limit
  // equal to the size is accepted below.
  EXPECT_EQ(engine::TextFile::Read(file, 4, &why), std::nullopt);
  EXPECT_EQ(why, "is 5 bytes, more than the limit of 4");
  EXPECT_EQ(engine::TextFile::Read(file, 5), "12345");
}

TEST(JsonReader, TruncateCutsOnACharacterBoundaryAndSaysHowLongTheTextWas) {
  // Text within the limit comes back unchanged, without the length suffix. For "aéé" and a limit
  // of 4, the cut falls back to 3 bytes, since byte 4 is the first half of the second é.
  EXPECT_EQ(JsonReader::Truncate("short", 80), "short");
  EXPECT_EQ(JsonReader::Truncate(std::string(8 * 1024 * 1024, 'k'), 10), "kkkkkkkkkk... (8388608 bytes)");
  // "é" is two bytes: a cut after byte 2 would split the second one.
  EXPECT_EQ(JsonReader::Truncate("aéé", 4), "aé... (5 bytes)");
  // The array is written as [1,2,3], which is 7 bytes, and its first 4 are kept.
  EXPECT_EQ(JsonReader::Summary(nlohmann::json::array({1, 2, 3}), 4), "[1,2... (7 bytes)");
}

}  // namespace
