// Escaping of outside text for the terminal and the log: what a terminal acts on (C0, C1, bidi
// controls, stray bytes) becomes a visible escape, everything printable stays as it is; the log
// sinks write one line per entry whatever the entry quotes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/TextEscape.h"
#include "tests/support/TestPlatform.h"

namespace {

// Checks that control characters and malformed UTF-8 come out as visible backslash escapes while
// printable text passes unchanged. A table drives EscapeControls() directly, pairing input bytes
// with the expected text. The last test sends one entry through the shared log to a file sink and
// a stderr sink and compares what both wrote.
struct EscapeCase {
  const char* name;
  std::string in;
  std::string out;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class EscapeControls : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControls, ShowsControlsAsEscapes) {
  EXPECT_EQ(engine::EscapeControls(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeControls,
    ::testing::Values(
        EscapeCase{"Plain", "levelend_it admob-1 #3", "levelend_it admob-1 #3"},
        EscapeCase{"PrintableUtf8Kept", "\xe5\xb0\x84\xe5\x87\xbb caf\xc3\xa9 \xf0\x9f\x8e\xaf",
                   "\xe5\xb0\x84\xe5\x87\xbb caf\xc3\xa9 \xf0\x9f\x8e\xaf"},
        EscapeCase{"TitleAndClearScreen", "\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        EscapeCase{"ForgedLine", "ok\r\n2026-01-01T00:00:00.000Z [info] forged\tx",
                   "ok\\r\\n2026-01-01T00:00:00.000Z [info] forged\\tx"},
        EscapeCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        EscapeCase{"C1Controls",
                   "\xc2\x80 \xc2\x9b"
                   "2J \xc2\x9d"
                   "0;t \xc2\x9f",
                   "\\u0080 \\u009b2J \\u009d0;t \\u009f"},
        EscapeCase{"FirstPrintableAfterC1Kept", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
        EscapeCase{"BidiControls",
                   "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae "
                   "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8"
                   "\xe2\x81\xa9 \xe2\x80\x8e\xe2\x80\x8f\xd8\x9c",
                   "\\u202a\\u202b\\u202c\\u202d\\u202e \\u2066\\u2067\\u2068\\u2069 \\u200e\\u200f\\u061c"},
        EscapeCase{"NeighboursOfBidiKept", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5",
                   "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5"},
        EscapeCase{"StrayBytes", "\x9b\xff\xc3(\xed\xa0\x80", "\\x9b\\xff\\xc3(\\xed\\xa0\\x80"},
        EscapeCase{"CutSequenceAtTheEnd", "ab\xe2\x80", "ab\\xe2\\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogSinksEscape, FileAndStderrKeepOneLinePerEntry) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "log.txt";
  const std::string hostile =
      "reason\r\n2026-01-01T00:00:00.000Z [info] forged\x1b]0;t\x07\xc2\x9b\xe2\x80\xae";
  {
    auto sink = std::make_shared<engine::FileSink>(file.string());
    auto err = std::make_shared<engine::StderrSink>();
    engine::Log::get().addSink(sink);
    engine::Log::get().addSink(err);
    ::testing::internal::CaptureStderr();
    engine::Log::get().error(hostile);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The log outlives this test, so both sinks are taken out again before later tests write to
    // it.
    engine::Log::get().removeSink(err);
    engine::Log::get().removeSink(sink);
    EXPECT_EQ(printed,
              "[error] reason\\r\\n2026-01-01T00:00:00.000Z [info] forged\\x1b]0;t\\x07\\u009b\\u202e\n");
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  // Has to be an ASSERT: with no line read, lines[0] below would be out of bounds.
  ASSERT_EQ(lines.size(), 1u);
  // Skips 25 characters, the length of a stamp such as 2026-01-01T00:00:00.000Z (24) and a space,
  // since the time differs from run to run.
  EXPECT_EQ(lines[0].substr(25),
            "[error] reason\\r\\n2026-01-01T00:00:00.000Z [info] forged\\x1b]0;t\\x07\\u009b\\u202e");
}

}  // namespace
