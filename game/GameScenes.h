// The game's two scenes, "Menu" and "Game", registered on a world from loaded content.
#pragma once

#include <string>
#include <vector>

#include "engine/Prefab.h"
#include "game/Board.h"

namespace engine {
class World;
class Settings;
}  // namespace engine

namespace game {

// What the scenes are built from: the boards in play order and the menu's settings.
struct GameContent {
  std::vector<Board> boards;
  std::string rateUsUrl;     // setting "rate_us_url"
  std::string moreGamesUrl;  // setting "more_games_url"
  std::string shareSubject;  // setting "share_subject"
  std::string shareText;     // setting "share_text"
  std::string privacyUrl;    // setting "privacy_url" (About panel)

  // The boards with the menu's addresses and share texts taken from the build's settings.
  static GameContent FromSettings(std::vector<Board> boards, const engine::Settings& settings);
};

// Names of the scene objects the autoplay and the tests look up.
namespace names {
inline constexpr const char* kStartButton = "StartButton";
inline constexpr const char* kShootButton = "ShootButton";
inline constexpr const char* kWinPanel = "WinPanel";
inline constexpr const char* kNextButton = "NextButton";
inline constexpr const char* kWinMenuButton = "WinMenuButton";
inline constexpr const char* kRestartButton = "RestartButton";
inline constexpr const char* kMenuButton = "MenuButton";
inline constexpr const char* kLevelText = "LevelText";
inline constexpr const char* kRateUsButton = "RateUsButton";
inline constexpr const char* kMoreGamesButton = "MoreGamesButton";
inline constexpr const char* kShareButton = "ShareButton";
inline constexpr const char* kAboutButton = "AboutButton";
inline constexpr const char* kAboutPanel = "AboutPanel";
inline constexpr const char* kAboutShareButton = "AboutShareButton";
inline constexpr const char* kAboutPrivacyButton = "AboutPrivacyButton";
inline constexpr const char* kAboutFeedbackButton = "AboutFeedbackButton";
inline constexpr const char* kAboutCloseButton = "AboutCloseButton";
inline constexpr const char* kAboutConsentButton = "AboutConsentButton";
inline constexpr const char* kConsentPanel = "ConsentPanel";
inline constexpr const char* kConsentYesButton = "ConsentYesButton";
inline constexpr const char* kConsentNoButton = "ConsentNoButton";
inline constexpr const char* kToast = "Toast";
inline constexpr const char* kFade = "Fade";
inline constexpr const char* kLevelsButton = "LevelsButton";
inline constexpr const char* kLevelSelect = "LevelSelect";
inline constexpr const char* kLevelPrevButton = "LevelPrevButton";
inline constexpr const char* kLevelNextButton = "LevelNextButton";
inline constexpr const char* kLevelCloseButton = "LevelCloseButton";
inline std::string LevelEntry(int slot) {
  return "LevelEntry_" + std::to_string(slot);
}
inline constexpr const char* kBoardCaption = "BoardCaption";
inline constexpr const char* kGuide = "Guide";
inline constexpr const char* kMenuStarsText = "MenuStarsText";
inline constexpr const char* kSettingsButton = "SettingsButton";
inline constexpr const char* kSettingsPanel = "SettingsPanel";
inline constexpr const char* kSettingsSound = "SettingsSound";
inline constexpr const char* kSettingsVolumeDown = "SettingsVolumeDown";
inline constexpr const char* kSettingsVolumeUp = "SettingsVolumeUp";
inline constexpr const char* kSettingsFullscreen = "SettingsFullscreen";
inline constexpr const char* kSettingsEnglish = "SettingsEnglish";
inline constexpr const char* kSettingsChinese = "SettingsChinese";
inline constexpr const char* kSettingsAnalytics = "SettingsAnalytics";
inline constexpr const char* kSettingsReset = "SettingsReset";
inline constexpr const char* kSettingsClose = "SettingsClose";
inline constexpr const char* kResetConfirm = "ResetConfirm";
inline constexpr const char* kResetYes = "ResetYes";
inline constexpr const char* kResetNo = "ResetNo";
inline constexpr const char* kHintButton = "HintButton";
inline constexpr const char* kUndoButton = "UndoButton";
inline constexpr const char* kTurnsText = "TurnsText";
inline constexpr const char* kWinStarsText = "WinStarsText";
inline constexpr const char* kHintMarker = "HintMarker";
inline constexpr const char* kAllCleared = "AllClearedPanel";
inline constexpr const char* kPlayOnButton = "PlayOnButton";
}  // namespace names

// The screen strips a banner covers (top and bottom, as a fraction of the screen height): the
// scenes keep every button out of both, and the window draws banners into them.
inline constexpr float kBannerStrip = 0.086f;

// Registers "Menu" (first scene, holding the SDK's boot object) and "Game" on the world.
void RegisterScenes(engine::World& world, const GameContent& content);

// Builders of the two scenes, for worlds that want only one of them (tests, tools).
void BuildMenuScene(engine::World& world, const GameContent& content);
void BuildGameScene(engine::World& world, const std::vector<engine::PrefabRef>& boards);

// One board template per board, each with the shared bullet template.
std::vector<engine::PrefabRef> MakeBoardTemplates(const std::vector<Board>& boards);

}  // namespace game
