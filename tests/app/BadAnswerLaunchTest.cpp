// One bad configuration answer, or one bad stored copy, must not make later launches fail: the
// executable refreshes from a real local configuration server that answers a 100,000-deep array
// or 3 MB, and then plays boards (each win reads the pacing parameters) with exit 0; a stored copy
// that an older build let in is set aside at the next launch.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/PreferenceStore.h"
#include "tests/app/MirrorshotExe.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"
#include "tools/config-server/ConfigServer.h"

namespace {

using testsupport::RunProgram;
using testsupport::TempDir;

std::string Deep() {
  return "{\"channel\":\"googleplay\",\"advertparam_levelend_it_levelinterval\":" +
         std::string(100'000, '[') + std::string(100'000, ']') + "}";
}

class BadAnswerLaunch : public ::testing::Test {
 protected:
  testsupport::ProgramResult run(std::vector<std::string> args) {
    args.insert(args.end(), {"--data-dir", data_.path().string(), "--log-file", log().string()});
    return RunProgram(kExe, args,
                      {{"HOME", home_.path().string()},
                       {"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"SDL_VIDEODRIVER", std::nullopt}});
  }
  std::filesystem::path log() const { return data_.path() / "run.log"; }
  std::string logText() const {
    std::ifstream in(log(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Plays three boards headless and expects a clean exit with three wins.
  void playWorks() {
    auto r = run({"play", "--headless", "--autoplay", "--levels", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    size_t wins = 0;
    for (size_t at = r.out.find(": won,"); at != std::string::npos; at = r.out.find(": won,", at + 1))
      ++wins;
    EXPECT_EQ(wins, 3u) << r.out;
    EXPECT_NE(logText().find("showOrLoadAdvertmentByParam advert param lowerlevel 2 levelinterval 2 level 2"),
              std::string::npos);
  }
  TempDir home_;
  TempDir data_;
};

TEST_F(BadAnswerLaunch, ADeepOrHugeAnswerIsNotStoredAndTheNextLaunchPlays) {
  struct Case {
    const char* name;
    std::string doc;
    std::string error;  // in the refresh's output
  };
  const Case cases[] = {
      {"100,000-deep array", Deep(), "nesting deeper than 64 levels"},
      {"3 MB answer", "{\"channel\":\"googleplay\",\"x\":\"" + std::string(3 << 20, 'x') + "\"}",
       "The answer is larger than the limit of 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir docs;
    testsupport::WriteBytes(docs.path() / "googleplay" / "gbcfg.json", c.doc);
    testsupport::WriteBytes(docs.path() / "googleplay" / "adcfg.json", c.doc);
    tools::ConfigServerOptions o;
    o.root = docs.path();
    o.log = [](const std::string&) {};
    tools::ConfigServer server(o);
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;

    auto refresh = run({"config", "refresh", "--server", server.baseUrl()});
    EXPECT_EQ(refresh.exitCode, 1) << refresh.out << refresh.err;
    EXPECT_NE((refresh.out + refresh.err).find(c.error), std::string::npos) << refresh.out << refresh.err;
    EXPECT_LT(refresh.out.size() + refresh.err.size(), 64u * 1024) << "the answer must not be echoed";
    {
      engine::PreferenceStore prefs(data_.path() / "prefs.sqlite");
      EXPECT_FALSE(prefs.has("gbconfig"));
      EXPECT_FALSE(prefs.has("adconfig"));
    }
    playWorks();
  }
  EXPECT_LT(std::filesystem::file_size(log()), 1u << 20) << "no document is logged whole";
}

TEST_F(BadAnswerLaunch, AnUnreadableStoredCopyIsSetAsideAtTheNextLaunch) {
  {
    engine::PreferenceStore prefs(data_.path() / "prefs.sqlite");
    prefs.setString("gbconfig", Deep());
    prefs.setString("adconfig", R"({"vendorList":[1e309]})");
  }
  playWorks();
  const std::string text = logText();
  EXPECT_NE(text.find("KEMBMSG KEMBUtil stored gbconfig: at byte"), std::string::npos);
  EXPECT_NE(text.find("KEMBMSG KEMBUtil stored adconfig: at byte 20: number out of range"), std::string::npos)
      << text.substr(0, 3000);
  {
    engine::PreferenceStore prefs(data_.path() / "prefs.sqlite");
    EXPECT_FALSE(prefs.has("gbconfig"));
    EXPECT_EQ(prefs.getString("gbconfig_aside"), Deep());
  }
  playWorks();  // and again, with nothing left to set aside
}

}  // namespace
