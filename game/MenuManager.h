// The title screen: localized title, subtitle, start label and reached level; buttons to play,
// rate, see more games, share and open the SDK's About panel; the back key ends the app.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/LifeToken.h"
#include "engine/Routine.h"

namespace engine {
class UIText;
}
namespace Kemb {
class KembAbout;
}

namespace game {

class LevelSelect;
class SettingsPanel;

class Toast;

class MenuManager : public engine::Component {
 public:
  std::string RateUsUrl;
  std::string MoreGamesURL;
  // Texts of the scene, by handle: each reads as empty once its object is gone.
  engine::Handle<engine::UIText> CurrentLevelText;
  engine::Handle<engine::UIText> m_title;
  engine::Handle<engine::UIText> m_subTitle;
  engine::Handle<engine::UIText> m_start;
  std::string Subject;
  std::string Body;
  int32_t CurrentLevel = 0;                  // stored level as read at start-up
  std::string PrivacyUrl;                    // the About panel's privacy page
  engine::Handle<Kemb::KembAbout> about;     // the About panel (hidden until About)
  engine::Handle<Toast> toast;               // short confirmations (share copied, page addresses)
  engine::Handle<LevelSelect> levelSelect;   // the level select (hidden until Levels)
  engine::Handle<SettingsPanel> settings;    // the settings panel (hidden until Settings)
  engine::Handle<engine::UIText> starsText;  // the stars won over every board
  // The best stars summed over every board, and the most there are (3 a board); unset or 0:
  // the stars line stays empty.
  std::function<int()> starsTotal;
  int starsMax = 0;

  void Start() override;
  void Update() override;

  // Loads the "Game" scene.
  void LoadLevel();
  // Same as LoadLevel.
  void Restart();
  // Loads the "Menu" scene.
  void Home();
  // Opens RateUsUrl.
  void RateUs();
  // Opens MoreGamesURL.
  void MoreGames();
  // Starts the share routine.
  void ShareClick();
  // Shows the About panel.
  void About();
  // Opens the level select.
  void Levels();
  // Opens the settings panel.
  void Settings();
  // After the settings panel forgot the progress: the labels show it, a toast says so.
  void ProgressReset();
  // Sets every text of the menu again (the language or the progress changed).
  void Relabel();
  // Waits for the end of the frame, then shares Subject and Body through the share sheet.
  engine::Routine StartShare();

 private:
  void openPage(const std::string& url);
  // The back key quits only once it has been seen up in this scene: a press that brought the
  // player back from a level does not also end the app.
  engine::LifeToken life_;
};

}  // namespace game
