// What a distribution ships, checked as a packager would: every option of every command's --help
// is in the man page, the desktop entry, the AppStream metadata and the man page pass their
// validators, one version (the build's) everywhere, and the window's class is the one the
// desktop entry names.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/AppContext.h"
#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "app/commands/Commands.h"
#include "engine/Platform.h"
#include "tests/app/MirrorshotExe.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

// The build folder's configured copies of dist/ (version filled in).
const fs::path kBuiltDist = kExe.parent_path().parent_path() / "dist";

fs::path SourceDir() {
  return testsupport::SourceAssetsDir().parent_path();
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// search in the caller.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The full path of a tool on PATH ("" when there is none).
std::string Tool(const char* name) {
  // `command -v` is built into the shell, hence the call through /bin/sh. Its answer ends in a
  // newline, which has to go before the path can be executed.
  auto r = testsupport::RunProgram("/bin/sh", {"-c", std::string("command -v ") + name});
  while (!r.out.empty() && r.out.back() == '\n')
    r.out.pop_back();
  return r.exitCode == 0 ? r.out : std::string();
}

// The binary's command table drives the test: the program is run with --help for each entry, and
// the options in that output are looked up in the man page.
TEST(Packaging, EveryOptionOfEveryHelpIsInTheManPage) {
  const std::string man = Read(kBuiltDist / "mirrorshot.6");
  ASSERT_FALSE(man.empty());
  // An option counts at the start, after white space or after a comma, so the hyphen in
  // "read-only" starts none. Group 2 is the option without the character before it: "-h, --help"
  // yields "-h" and "--help".
  const std::regex option(R"((^|[\s,])(--?[A-Za-z][-A-Za-z]*))");
  int commands = 0;
  const app::CommandTable table = app::AllCommands();
  for (const app::CommandEntry& entry : table.entries()) {
    std::vector<std::string> args = entry.words;
    std::string words;
    for (const auto& w : entry.words)
      words += (words.empty() ? "" : " ") + w;
    SCOPED_TRACE(words);
    // An entry without a run function, or without words, has no section of its own to look for;
    // its --help is still checked below.
    if (entry.run && !entry.words.empty()) {
      // The command itself, as written in its section (".B words").
      EXPECT_NE(man.find(".B " + words), std::string::npos) << "command not in the man page";
      ++commands;
    }
    args.push_back("--help");
    const auto help = testsupport::RunProgram(kExe, args);
    ASSERT_EQ(help.exitCode, 0) << help.err;
    std::set<std::string> options;
    for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it)
      options.insert((*it)[2]);
    EXPECT_FALSE(options.empty());
    for (const std::string& o : options) {
      // For example "--data-dir" is searched for as "\-\-data\-dir".
      std::string groff;  // "-" written as "\-" in the page
      for (char c : o)
        groff += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(man.find(groff), std::string::npos) << o << " of `mirrorshot " << words << " --help`";
    }
  }
  // Without this floor an almost empty table would pass, since the loop would have little to
  // compare.
  EXPECT_GE(commands, 10);
  for (const char* section : {".SH ENVIRONMENT", ".SH FILES", ".SH EXIT STATUS", ".SH SEE ALSO"})
    EXPECT_NE(man.find(section), std::string::npos) << section;
}

TEST(Packaging, DesktopEntryMetadataAndManPagePassTheirValidators) {
  const std::string desktopValidate = Tool("desktop-file-validate"), appstream = Tool("appstreamcli"),
                    groff = Tool("groff");
  // One missing tool skips the whole test, including the screenshot and advertising checks at its
  // end, which need no tool.
  if (desktopValidate.empty() || appstream.empty() || groff.empty())
    GTEST_SKIP() << "validators not installed";
  // The desktop entry is checked in the source tree; the metadata and the man page are checked as
  // configured copies in the build folder.
  const auto desktop = testsupport::RunProgram(
      desktopValidate, {(SourceDir() / "dist/com.dorvask.mirrorshot.desktop").string()});
  EXPECT_EQ(desktop.exitCode, 0) << desktop.out << desktop.err;
  // The validator can print warnings and hints and still exit with 0, so its output has to be
  // empty as well.
  EXPECT_EQ(desktop.out + desktop.err, "");
  const auto meta = testsupport::RunProgram(
      appstream,
      {"validate", "--pedantic", "--no-net", (kBuiltDist / "com.dorvask.mirrorshot.metainfo.xml").string()});
  EXPECT_EQ(meta.exitCode, 0) << meta.out << meta.err;
  // Lines marked W: (warning) or I: (information) are refused too, whatever the exit code says.
  EXPECT_EQ(meta.out.find("W:"), std::string::npos) << meta.out;
  EXPECT_EQ(meta.out.find("I:"), std::string::npos) << meta.out;
  // -ww turns on groff's warnings and -z drops the formatted page, so what is left to look at is
  // stderr.
  const auto man = testsupport::RunProgram(
      groff, {"-man", "-ww", "-z", (kBuiltDist / "mirrorshot.6").string()}, {{"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(man.exitCode, 0);
  EXPECT_EQ(man.err, "") << "groff warnings";
  // The metainfo shows the README's screenshots and rates the in-game advertising.
  const std::string metainfo = Read(kBuiltDist / "com.dorvask.mirrorshot.metainfo.xml");
  for (const char* shot : {"screenshot-menu.png", "screenshot-board.png"}) {
    EXPECT_NE(Read(SourceDir() / "README.md").find(std::string("docs/") + shot), std::string::npos);
    EXPECT_NE(metainfo.find(shot), std::string::npos) << shot;
  }
  EXPECT_NE(metainfo.find("<content_attribute id=\"money-advertising\">"), std::string::npos);
}

TEST(Packaging, OneVersionFromTheBuild) {
  const auto version = testsupport::RunProgram(kExe, {"--version"});
  EXPECT_EQ(version.out, std::string("mirrorshot ") + MS_PROJECT_VERSION + "\n");
  EXPECT_NE(Read(kBuiltDist / "com.dorvask.mirrorshot.metainfo.xml")
                .find(std::string("<release version=\"") + MS_PROJECT_VERSION + "\""),
            std::string::npos);
  EXPECT_NE(Read(kBuiltDist / "mirrorshot.6").find(std::string("\"mirrorshot ") + MS_PROJECT_VERSION + "\""),
            std::string::npos);
  // The SDK's application version (the About panel shows it) is the build's, whatever a settings
  // file says.
  testsupport::TempDir dir;
  // The assets are copied so that settings.json can be overwritten without touching the source
  // tree.
  fs::copy(testsupport::SourceAssetsDir(), dir.path() / "assets", fs::copy_options::recursive);
  // 9.9.9 differs from the build's version on purpose: if the file won, both comparisons at the
  // end would fail.
  std::ofstream(dir.path() / "assets/settings.json", std::ios::trunc)
      << R"({"application_identifier": "com.dorvask.mirrorshot", "application_version": "9.9.9"})";
  app::CommonOptions o;
  o.assetsDir = dir.path() / "assets";
  o.dataDir = dir.path() / "data";
  std::string error;
  auto ctx = app::AppContext::Create(o, &error);
  ASSERT_NE(ctx, nullptr) << error;
  EXPECT_EQ(engine::Platform::get().app().version(), MS_PROJECT_VERSION);
  EXPECT_EQ(engine::Platform::get().settings().get("application_version"), MS_PROJECT_VERSION);
}

TEST(Packaging, TheWindowsClassIsTheDesktopEntrysStartupWmClass) {
  testsupport::VirtualDisplay display;
  const std::string xprop = Tool("xprop");
  if (!display.ok() || xprop.empty())
    GTEST_SKIP() << "Xvfb or xprop is not available";
  const std::string entry = Read(SourceDir() / "dist/com.dorvask.mirrorshot.desktop");
  std::smatch m;
  // The match holds iterators into `entry`, so the text needs a named string that outlives m.
  ASSERT_TRUE(std::regex_search(entry, m, std::regex("StartupWMClass=(.*)\n")));
  const std::string wmClass = m[1];
  EXPECT_EQ(wmClass, "com.dorvask.mirrorshot") << "the entry's id";
  testsupport::TempDir dir;
  // The strings are built before the fork, so the child has no more to do than redirect its output
  // and call exec.
  const std::string exe = kExe.string(), data = (dir.path() / "data").string(),
                    assets = testsupport::SourceAssetsDir().string();
  const std::string errFile = (dir.path() / "stderr.txt").string();
  pid_t pid = fork();
  if (pid == 0) {
    freopen(errFile.c_str(), "w", stderr);
    freopen("/dev/null", "w", stdout);
    execl(exe.c_str(), exe.c_str(), "play", "--data-dir", data.c_str(), "--assets", assets.c_str(), nullptr);
    // Reached when exec fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, which exit would run and flush a second time.
    _exit(127);
  }
  // Until the window is mapped with its class (bounded; a program that ended stops the wait).
  std::string found;
  bool ended = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Until a window of that title has the property, xprop's answer lacks this text. If the time
  // runs out, the last answer goes to the comparison at the end and fails there.
  while (found.find("WM_CLASS(STRING)") == std::string::npos && std::chrono::steady_clock::now() < until) {
    // With WNOHANG the call gives 0 while the game runs. Once it gives the pid the child has been
    // reaped, and `ended` keeps the code below from signalling or waiting for that pid again.
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      ended = true;
      break;
    }
    found = testsupport::RunProgram(xprop, {"-name", "Mirrorshot", "WM_CLASS"}).out;
    if (found.find("WM_CLASS(STRING)") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, SIGTERM);
    // Reaps the game and blocks until it has gone, so it no longer uses the display or the data
    // folder when those are removed.
    waitpid(pid, nullptr, 0);
  }
  EXPECT_FALSE(ended) << "the game ended before its window showed: " << Read(errFile);
  // WM_CLASS holds two strings, the instance name and the class name. Both have to equal the
  // desktop entry's value.
  EXPECT_EQ(found, "WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"\n")
      << "on " << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "no display")
      << "; the game said: " << Read(errFile);
}

}  // namespace
