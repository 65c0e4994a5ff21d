// Player settings: defaults on a fresh install, values kept across a restart, stored values out
// of range, the language switched live, and who hears of a change.
#include <gtest/gtest.h>

#include <memory>

#include "engine/LifeToken.h"
#include "engine/Platform.h"
#include "game/PlayerSettings.h"
#include "sdk/KEMBLocalization.h"
#include "tests/support/TestPlatform.h"

namespace {

using game::PlayerSettings;

// Drives the static PlayerSettings calls against a test platform whose preference store each test
// gets anew. Values go in through the setters or, to plant something a setter would not write,
// straight into the store by prefs(), and come back through the getters. A language reaches the
// shown texts at once by setLanguage, but after a restart only when applyStoredLanguage runs. The
// localization is shared by the whole process, so the destructor resets it before the next test.
class PlayerSettingsTest : public ::testing::Test {
 protected:
  ~PlayerSettingsTest() override { Kemb::KEMBLocalization::reset(); }
  engine::PreferenceStore& prefs() { return platform.platform().prefs(); }
  testsupport::TestPlatform platform;
};

TEST_F(PlayerSettingsTest, FreshInstallHasSoundOnAtTheDefaultVolumeWindowedAndTheDeviceLanguage) {
  EXPECT_TRUE(PlayerSettings::soundOn());
  EXPECT_EQ(PlayerSettings::volume(), PlayerSettings::kDefaultVolume);
  EXPECT_FLOAT_EQ(PlayerSettings::gain(), PlayerSettings::kDefaultVolume / 100.0f);
  EXPECT_FALSE(PlayerSettings::fullscreen());
  // No choice is stored yet, so language() is empty while shownLanguage() still names the language
  // on screen.
  EXPECT_EQ(PlayerSettings::language(), std::nullopt);
  EXPECT_EQ(PlayerSettings::shownLanguage(), "en");
}

TEST_F(PlayerSettingsTest, EveryValueSurvivesARestart) {
  PlayerSettings::setSoundOn(false);
  PlayerSettings::setVolume(30);
  PlayerSettings::setFullscreen(true);
  ASSERT_TRUE(PlayerSettings::setLanguage("zh"));
  platform.restart();  // the test platform comes back in English, as a device would
  Kemb::KEMBLocalization::reset();
  // English here proves that the restart and the reset dropped the live Chinese, so the Chinese
  // text checked at the end can come only from the stored choice.
  EXPECT_EQ(Kemb::KEMBLocalization::getString("start"), "Start");
  PlayerSettings::applyStoredLanguage();

  EXPECT_FALSE(PlayerSettings::soundOn());
  EXPECT_EQ(PlayerSettings::volume(), 30);
  EXPECT_FLOAT_EQ(PlayerSettings::gain(), 0.0f);  // off wins over the volume
  EXPECT_TRUE(PlayerSettings::fullscreen());
  EXPECT_EQ(PlayerSettings::language(), "zh");
  EXPECT_EQ(PlayerSettings::shownLanguage(), "zh");
  EXPECT_EQ(Kemb::KEMBLocalization::getString("start"), "开始");
}

TEST_F(PlayerSettingsTest, StoredValuesOutOfRangeReadAsTheNearestOrTheDefault) {
  // Planted past the setter, which clamps, so that the getter has to deal with the bad number
  // itself.
  prefs().setInt(PlayerSettings::kPrefVolume, 900);
  EXPECT_EQ(PlayerSettings::volume(), 100);
  prefs().setInt(PlayerSettings::kPrefVolume, -5);
  EXPECT_EQ(PlayerSettings::volume(), 0);
  prefs().setString(PlayerSettings::kPrefVolume, "loud");  // a text where a number belongs
  EXPECT_EQ(PlayerSettings::volume(), PlayerSettings::kDefaultVolume);
  prefs().setInt(PlayerSettings::kPrefSound, 7);
  EXPECT_TRUE(PlayerSettings::soundOn());
  // A plain non-zero test would read -1 as on; the getter gives the default, off.
  prefs().setInt(PlayerSettings::kPrefFullscreen, -1);
  EXPECT_FALSE(PlayerSettings::fullscreen());
  prefs().setString(PlayerSettings::kPrefLanguage, "fr");
  EXPECT_EQ(PlayerSettings::language(), std::nullopt);
  PlayerSettings::applyStoredLanguage();  // nothing to apply
  EXPECT_EQ(PlayerSettings::shownLanguage(), "en");

  PlayerSettings::setVolume(250);
  EXPECT_EQ(prefs().getInt(PlayerSettings::kPrefVolume), 100);  // stored clamped too
}

TEST_F(PlayerSettingsTest, LanguageSwitchesLiveAndAnUnknownOneIsRefused) {
  EXPECT_EQ(Kemb::KEMBLocalization::getString("start"), "Start");
  ASSERT_TRUE(PlayerSettings::setLanguage("zh"));
  EXPECT_EQ(Kemb::KEMBLocalization::getString("start"), "开始");
  ASSERT_TRUE(PlayerSettings::setLanguage("en"));
  EXPECT_EQ(Kemb::KEMBLocalization::getString("start"), "Start");
  const uint64_t before = PlayerSettings::changeCount();
  // A refused language leaves the earlier choice stored and is no change, so the count must stand
  // still.
  EXPECT_FALSE(PlayerSettings::setLanguage("xx"));
  EXPECT_EQ(PlayerSettings::language(), "en");
  EXPECT_EQ(PlayerSettings::changeCount(), before);
}

TEST_F(PlayerSettingsTest, AChangeIsCountedAndHeardOnlyWhileItsListenerLives) {
  int heard = 0;
  auto owner = std::make_unique<engine::LifeToken>();
  PlayerSettings::addListener(*owner, [&heard] { ++heard; });
  const uint64_t before = PlayerSettings::changeCount();
  PlayerSettings::setVolume(40);
  // Sound is on already in a fresh store, yet setting it on counts and is heard as a change.
  PlayerSettings::setSoundOn(true);
  EXPECT_EQ(PlayerSettings::changeCount(), before + 2);
  EXPECT_EQ(heard, 2);
  // Ends the life of the listener's owner: the next setter still raises the count to before + 3,
  // but heard stays at 2.
  owner.reset();
  PlayerSettings::setFullscreen(true);
  EXPECT_EQ(PlayerSettings::changeCount(), before + 3);
  EXPECT_EQ(heard, 2);
}

}  // namespace
