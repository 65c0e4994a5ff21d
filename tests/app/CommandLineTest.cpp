// The mirrorshot executable as a user runs it: common options anywhere on the line, help,
// version, messages for bad values, exit codes, and the fallback without a display.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "tests/app/MirrorshotExe.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"

namespace {

using testsupport::RunProgram;
using testsupport::TempDir;

// A run on throw-away folders: the data folder, and a home and XDG_DATA_HOME that would show any
// write to the default data folder.
class CommandLineTest : public ::testing::Test {
 protected:
  // Runs the executable with a controlled environment. emplace leaves an entry the caller already
  // gave untouched, so a test can pass its own DISPLAY or an empty XDG_DATA_HOME and the defaults
  // fill in the rest.
  testsupport::ProgramResult run(std::vector<std::string> args,
                                 std::map<std::string, std::optional<std::string>> env = {}) {
    env.emplace("HOME", home_.path().string());
    env.emplace("XDG_DATA_HOME", (home_.path() / "xdg").string());
    env.emplace("DISPLAY", std::nullopt);
    env.emplace("WAYLAND_DISPLAY", std::nullopt);
    env.emplace("SDL_VIDEODRIVER", std::nullopt);
    // Only an argument that is exactly "DATA" or "ASSETS" is replaced; a longer one such as
    // "ASSETS/x" passes through unchanged. The arguments are taken by value, so the caller's table
    // keeps its placeholders.
    for (auto& a : args)
      if (a == "DATA")
        a = data_.path().string();
      else if (a == "ASSETS")
        a = testsupport::SourceAssetsDir().string();
    return RunProgram(kExe, args, env);
  }
  // Looks at both places a default data folder could appear: under XDG_DATA_HOME, and under .local
  // in the home folder when that variable does not count. The home starts empty, so either one
  // existing means a run wrote there.
  bool defaultDataDirTouched() const {
    return std::filesystem::exists(home_.path() / "xdg") || std::filesystem::exists(home_.path() / ".local");
  }
  // googletest builds a new fixture for each test, so the folders are fresh per test but shared by
  // all runs within it.
  TempDir home_;
  TempDir data_;
};

TEST_F(CommandLineTest, CommonOptionsAreTakenBeforeOrAfterTheCommand) {
  // An empty text is found in any output, so the rows with "" check just the exit code and the
  // absence of parser wording.
  struct Case {
    std::vector<std::string> args;
    std::string out;  // a text the output holds
  } cases[] = {
      {{"play", "--lang", "zh", "--headless", "--autoplay", "--levels", "1", "--data-dir", "DATA"},
       "board 1"},
      {{"--data-dir", "DATA", "play", "-v", "--headless", "--frames", "3"}, ""},
      {{"--headless", "--frames", "2", "--data-dir", "DATA", "--assets", "ASSETS"}, ""},
      {{"events", "--data-dir", "DATA", "--json"}, ""},
      {{"--data-dir", "DATA", "solve", "--assets", "ASSETS", "01-first-light"}, "01-first-light"},
      {{"config", "--data-dir", "DATA", "check", "-v", "ASSETS/StreamingAssets/gbcfg.json"}, "gbcfg.json"},
  };
  for (auto& c : cases) {
    // Expands a path below the assets folder, which run() does not do. The 7 is the length of
    // "ASSETS/", so "ASSETS/StreamingAssets/gbcfg.json" keeps "StreamingAssets/gbcfg.json". The
    // loops use non-const references because the row is changed in place.
    for (auto& a : c.args)
      if (a.rfind("ASSETS/", 0) == 0)
        a = (testsupport::SourceAssetsDir() / a.substr(7)).string();
    auto r = run(c.args);
    std::string line;
    for (auto& a : c.args)
      line += a + " ";
    EXPECT_EQ(r.exitCode, 0) << line << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.err.find("not expected"), std::string::npos) << line << "\n" << r.err;
  }
  // Every row names its own data folder, wherever the option stands on the line, so the default
  // one must not have been created.
  EXPECT_FALSE(defaultDataDirTouched());
}

TEST_F(CommandLineTest, EveryCommandListsTheCommonOptionsInItsHelp) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"--help"},
                                                                             {"play", "--help"},
                                                                             {"events", "--help"},
                                                                             {"solve", "--help"},
                                                                             {"config", "--help"},
                                                                             {"config", "refresh", "--help"},
                                                                             {"config", "check", "--help"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << args[0];
    // The short and long form of verbose are searched as one string, so the help has to print them
    // together in this form.
    for (const char* option : {"--data-dir", "--assets", "--log-file", "--lang", "-v,--verbose"})
      EXPECT_NE(r.out.find(option), std::string::npos)
          << args.front() << " " << args.back() << ": " << option;
  }
  // The common options must not push out the ones that belong to the subcommand itself.
  auto r = run({"config", "refresh", "--help"});
  EXPECT_NE(r.out.find("--server"), std::string::npos) << r.out;
}

TEST_F(CommandLineTest, VersionIsPrinted) {
  auto r = run({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  // The version macro is a string literal joined at compile time. Comparing for equality means
  // stdout may hold nothing besides this line.
  EXPECT_EQ(r.out, "mirrorshot " MS_PROJECT_VERSION "\n");
}

TEST_F(CommandLineTest, BadUsageExitsWithTwoAndAReadableMessage) {
  // Each message is searched as a part of stderr. Rows that begin with "mirrorshot: " also fix the
  // prefix, and one that ends in a newline fixes where the line ends. The 23-digit number does not
  // fit in 64 bits, so it tests overflow apart from text that is no number.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--levels", "0"}, "--levels: expected a whole number of 1 or more, got '0'"},
      {{"play", "--levels", "abc"}, "--levels: expected a whole number of 1 or more, got 'abc'"},
      {{"play", "--frames", "-3"}, "--frames: expected a whole number of 1 or more, got '-3'"},
      {{"play", "--levels", "99999999999999999999999"}, "is too large"},
      {{"play", "--ad-fill", "2"}, "mirrorshot: --ad-fill: 2 is not between 0 and 1\n"},
      {{"play", "--ad-fill", "-0.5"}, "--ad-fill: -0.5 is not between 0 and 1"},
      {{"play", "--ad-fill", "half"}, "--ad-fill: expected a number between 0 and 1, got 'half'"},
      {{"play", "--lang", "fr"}, "--lang"},
      {{"play", "--headless"}, "--headless needs --autoplay or --frames"},
      {{"dance"}, "mirrorshot: unknown command \"dance\"; commands: play, "},
      {{"frobnicate", "--data-dir", "DATA"}, "unknown command \"frobnicate\"; commands: play, events, "},
      {{"config", "frobnicate"}, "unknown command \"config frobnicate\"; commands of config: "},
      {{"play", "--frobnicate"}, "play: unknown option \"--frobnicate\""},
      {{"play", "--frames", "3", "--screenshot", "x.bmp"}, "--screenshot needs a window"},
      {{"play", "--screenshot", "x.gif"}, "--screenshot: x.gif must end in .png or .bmp"},
      {{"config"}, "mirrorshot: config: name one of its commands: refresh, "},
      {{"--assets", "/nonexistent/assets", "events"}, "/nonexistent/assets"},
      {{"solve", "--data-dir", "DATA", "no-such-board"}, "no-such-board"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    // Exit code 2 is for a command line that cannot be used as given; a command that ran and
    // failed gives 1, as the refresh test below expects.
    EXPECT_EQ(r.exitCode, 2) << c.args.back() << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 400u) << r.err;  // no range of a type spelled out
    EXPECT_EQ(r.err.find("not expected"), std::string::npos)
        << r.err;  // the program's words, not the parser's
    EXPECT_EQ(r.err.find("not in range"), std::string::npos) << r.err;
  }
}

TEST_F(CommandLineTest, SettingOverridesWarnOnUnknownKeysAndRefuseANonHttpCollector) {
  // An unknown key is a warning and the command still succeeds, while an unusable collector
  // address stops it with 2. An empty address is accepted, but a scheme with no host after it is
  // not.
  struct Case {
    std::string setting;
    int exitCode;
    std::string err;  // a text stderr holds, "" for no word on the setting
  } cases[] = {
      {"nosuchkey=1", 0, "[warning] --setting nosuchkey: unknown setting"},
      {"nosuchkey=1", 0, "known keys: ad_banner_refresh_seconds "},
      {"ad_fill_rat=1", 0, "did you mean \"ad_fill_rate\"?"},
      {"Share_text=x", 0, "did you mean \"share_text\"? (keys are case-sensitive)"},
      {"analytics_url=ftp://x", 2,
       "mirrorshot: --setting analytics_url: ftp://x is not an http:// or https://"},
      {"analytics_url=collector.example/events", 2, "is not an http:// or https:// address"},
      {"analytics_url=https://", 2, "is not an http:// or https:// address"},
      {"analytics_url=", 0, ""},
      {"analytics_url=http://127.0.0.1:1/events", 0, ""},
      {"share_text=hello", 0, ""},
      {"ad_seed=3", 0, ""},
  };
  for (const auto& c : cases) {
    auto r = run({"events", "--data-dir", "DATA", "--setting", c.setting});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.setting << "\n" << r.err;
    // An empty expected text would match any output, so these rows check the opposite: stderr must
    // not mention the option at all.
    if (c.err.empty()) {
      EXPECT_EQ(r.err.find("--setting"), std::string::npos) << c.setting << "\n" << r.err;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.setting << "\n" << r.err;
    }
  }
}

TEST_F(CommandLineTest, WithoutADisplayTheFallbackPlaysTheAskedBoardsOnAThrowAwayFolder) {
  // A DISPLAY with no server behind it: SDL falls back to its offscreen driver, which is no display.
  auto r = run({"--levels", "2"}, {{"DISPLAY", ":87"}, {"XDG_DATA_HOME", ""}});
  // Both variables given here win over the defaults of run(). With XDG_DATA_HOME empty, a default
  // data folder would land under .local in the home folder, which the last check of this part
  // looks at.
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("No display: SDL found no display server"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DISPLAY=:87"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("plays 2 boards headless, on a throw-away data folder"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("xvfb-run"), std::string::npos) << r.out;
  // Board 2 present and board 3 absent shows that the fallback keeps to the number asked for. The
  // space after the number keeps "board 2 " from matching "board 20".
  EXPECT_NE(r.out.find("board 2 "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("board 3 "), std::string::npos) << r.out;
  EXPECT_FALSE(defaultDataDirTouched());

  // Without any display variable the reason says so; a named data folder is used as given.
  r = run({"play", "--levels", "1", "--data-dir", "DATA"});
  // This run leaves both display variables unset through the defaults of run(), so it takes the
  // other reason text, and the count of 1 takes the singular "board".
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("plays 1 board headless, in the data folder"), std::string::npos) << r.out;
  // Files in the named folder show that the fallback really used it and did not switch to a
  // throw-away one.
  EXPECT_FALSE(std::filesystem::is_empty(data_.path()));
}

TEST_F(CommandLineTest, SdkErrorsReachTheTerminalWithoutVerboseAndTheLogFileIsStamped) {
  const auto logFile = data_.path() / "refresh.log";
  // Port 1 on the loopback: nothing listens, both requests fail at once.
  auto r = run({"config", "refresh", "--server", "http://127.0.0.1:1", "--data-dir", "DATA", "--log-file",
                logFile.string()});
  // The command line is valid and the work itself fails, so the exit code is 1 and not 2.
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("[error] KEMBMSG KEMBManager"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[info]"), std::string::npos) << "information lines only with -v\n" << r.err;
  std::ifstream in(logFile);
  std::string first;
  // Stops here if the log is missing or empty, since there would be no first line to compare.
  ASSERT_TRUE(std::getline(in, first));
  // "2026-12-23T20:55:19.123Z [": digits where the pattern has 9, the rest as written.
  const std::string shape = "9999-99-99T99:99:99.999Z [";
  // The line must be longer than the pattern, which also keeps every first[i] below within the
  // string.
  bool stamped = first.size() > shape.size();
  // Ends at the first character that does not fit. A '9' in the pattern accepts any digit, so
  // "2026-" fits "9999-"; whether the digits form a real date is not checked. The cast is needed
  // because isdigit is undefined for negative char values.
  for (size_t i = 0; stamped && i < shape.size(); ++i)
    stamped =
        shape[i] == '9' ? std::isdigit(static_cast<unsigned char>(first[i])) != 0 : first[i] == shape[i];
  EXPECT_TRUE(stamped) << first;
}

TEST_F(CommandLineTest, AnEmptyXdgDataHomeCountsAsUnset) {
  // No data folder is named, so the program has to work out its default. run() keeps the empty
  // value instead of putting its own path there.
  auto r = run({"play", "--headless", "--frames", "2"}, {{"XDG_DATA_HOME", ""}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The folder has to be the usual fallback below HOME. Taken literally, an empty base would give
  // a path that depends on the working directory.
  EXPECT_TRUE(std::filesystem::is_directory(home_.path() / ".local" / "share" / "mirrorshot"));
}

}  // namespace
