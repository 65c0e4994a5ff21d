// Shipped files: text resources by name with their extension order, the streaming-assets path,
// whole-file reads that never throw, and finding the assets folder.
#include "engine/Assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/TextFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"

namespace {

using engine::Assets;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Builds a fresh temporary assets root for each fixture test and fills its Resources folder with
// small files, one group per lookup rule. The tests then construct Assets on that root, or call
// its static readFile with a path of their own. The locate tests do without the fixture: they lay
// out an installation step by step, or use the folders of the build itself. Lookups report failure
// by an empty optional or an empty path, so the tests compare values and expect no exceptions.
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(res("plain.txt"), "from txt");
    WriteBytes(res("config.json"), "{\"a\": 1}");
    // The length is passed because the text has a NUL in the middle; built from the bare literal,
    // the string would stop after its first byte.
    WriteBytes(res("blob.bytes"), std::string("\x01\0\x02", 3));
    WriteBytes(res("both.txt"), "txt wins");
    WriteBytes(res("both.json"), "json loses");
    WriteBytes(res("late.json"), "json before bytes");
    WriteBytes(res("late.bytes"), "bytes last");
    WriteBytes(res("localizations/string.txt"), "中文 strings");
    WriteBytes(res("empty.txt"), "");
    WriteBytes(res("other.xml"), "<not picked/>");
    std::filesystem::create_directories(res("folder.txt"));
  }
  std::filesystem::path res(const std::string& name) const { return dir_.path() / "Resources" / name; }

  TempDir dir_;
};

TEST_F(AssetsTest, TextResourcesAreFoundByNameInExtensionOrder) {
  Assets assets(dir_.path());
  struct Case {
    const char* name;
    std::optional<std::string> text;
  };
  // A name is given without its extension, so "plain" finds plain.txt while "plain.txt" finds
  // nothing. "both" and "late" each have two files, which together fix the order .txt, .json,
  // .bytes.
  const std::vector<Case> cases = {
      {"plain", "from txt"},
      {"config", "{\"a\": 1}"},
      {"blob", std::string("\x01\0\x02", 3)},
      {"both", "txt wins"},
      {"late", "json before bytes"},
      {"localizations/string", "中文 strings"},
      {"empty", ""},  // an empty file is empty text; callers decide what that means
      {"missing", std::nullopt},
      {"localizations/missing", std::nullopt},
      {"other", std::nullopt},   // only the three extensions count
      {"folder", std::nullopt},  // a folder named like a resource is not one
      {"plain.txt", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(assets.loadTextResource(c.name), c.text) << c.name;
}

TEST_F(AssetsTest, AResourceThatCannotBeUsedSaysWhy) {
  Assets assets(dir_.path());
  // One byte over the limit, 8388609 in all, is the smallest size that must be refused.
  WriteBytes(dir_.path() / "Resources" / "huge.txt",
             std::string(engine::TextFile::kDefaultMaxBytes + 1, 'x'));
  struct Case {
    const char* name;
    std::string why;  // part of the reason
  };
  for (const Case& c :
       {Case{"empty", "empty.txt is empty"}, Case{"huge", "bytes, more than the limit of 8388608"},
        Case{"missing", "Resources/missing.txt, .json or .bytes"}, Case{"plain", ""}}) {
    // Starting from a non-empty text proves that a successful load clears the reason: "plain" must
    // leave it empty, not merely untouched.
    std::string why = "stale";
    assets.loadTextResource(c.name, &why);
    if (c.why.empty())
      EXPECT_EQ(why, "") << c.name;
    else
      EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

TEST_F(AssetsTest, StreamingAssetsPathIsTheFolderUnderTheRootWithoutATrailingSlash) {
  EXPECT_EQ(Assets(dir_.path()).streamingAssetsPath(), (dir_.path() / "StreamingAssets").string());
  EXPECT_EQ(Assets("/opt/game/assets").streamingAssetsPath(), "/opt/game/assets/StreamingAssets");
}

// An empty file and an unreadable one must stay distinguishable: the first gives an empty string,
// the second no value. The overlong name is a case of its own because std::filesystem::status
// without an error_code throws for it, whereas a missing file does not make it throw.
TEST_F(AssetsTest, ReadFileAnswersNoneForWhatCannotBeReadAndNeverThrows) {
  const auto text = dir_.path() / "StreamingAssets" / "gbcfg.json";
  WriteBytes(text, "{\"channel\": \"x\"}\n");
  EXPECT_EQ(Assets::readFile(text), std::optional<std::string>("{\"channel\": \"x\"}\n"));
  EXPECT_EQ(Assets::readFile(res("empty.txt")), std::optional<std::string>(""));
  EXPECT_EQ(Assets::readFile(dir_.path() / "StreamingAssets" / "adcfg.json"), std::nullopt);
  EXPECT_EQ(Assets::readFile(dir_.path() / "no" / "such" / "folder"), std::nullopt);
  EXPECT_EQ(Assets::readFile(dir_.path()), std::nullopt);  // a folder
  EXPECT_EQ(Assets::readFile(""), std::nullopt);
  EXPECT_EQ(Assets::readFile(std::string(5000, 'n')), std::nullopt);  // a name too long for the system
}

TEST(AssetsLocate, AnExplicitFolderIsUsedAsGivenMadeAbsolute) {
  TempDir dir;
  EXPECT_EQ(Assets::Locate(dir.path()), dir.path());
  const auto relative = Assets::Locate(std::filesystem::path("some/assets"));
  EXPECT_TRUE(relative.is_absolute());
  EXPECT_EQ(relative, std::filesystem::current_path() / "some" / "assets");
}

TEST(AssetsLocate, WithoutAnExplicitFolderShareMirrorshotBesideTheExecutablesFolderIsUsed) {
  TempDir prefix;
  const auto exe = prefix.path() / "opt" / "bin" / "mirrorshot";
  const auto share = prefix.path() / "opt" / "share" / "mirrorshot";
  // InstalledPath only works out the path, from opt/bin/mirrorshot to opt/share/mirrorshot, and so
  // answers before the folder exists. LocateFrom also wants settings.json in it.
  EXPECT_EQ(Assets::InstalledPath(exe), share);
  EXPECT_EQ(Assets::LocateFrom(exe), std::filesystem::path()) << "nothing there yet";
  std::filesystem::create_directories(share);
  EXPECT_EQ(Assets::LocateFrom(exe), std::filesystem::path()) << "a folder without settings.json";
  std::ofstream(share / "settings.json") << "{}";
  EXPECT_EQ(Assets::LocateFrom(exe), share);
}

TEST(AssetsLocate, TheBuildTreeLinksItsShareFolderToTheRepositoryAssets) {
  // This test program lives one folder below the build folder, like the game does.
  const auto found = Assets::Locate(std::nullopt);
  // Stops the test here, since canonical throws on a path that does not exist.
  ASSERT_FALSE(found.empty());
  // Both sides are resolved because the folder found is reached through a link, so the plain paths
  // would differ.
  EXPECT_EQ(std::filesystem::canonical(found), std::filesystem::canonical(testsupport::SourceAssetsDir()));
}

}  // namespace
