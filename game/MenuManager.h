// The title screen: localized title, subtitle, start label and reached level; buttons to play,
// rate, see more games and share; the back key ends the app.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class UIText;
}

namespace game {

class MenuManager : public engine::Component {
 public:
  std::string RateUsUrl;
  std::string MoreGamesURL;
  engine::UIText* CurrentLevelText = nullptr;
  engine::UIText* m_title = nullptr;
  engine::UIText* m_subTitle = nullptr;
  engine::UIText* m_start = nullptr;
  std::string Subject;
  std::string Body;
  int32_t CurrentLevel = 0;  // stored level as read at start-up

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
  // Waits for the end of the frame, then shares Subject and Body through the share sheet.
  engine::Routine StartShare();
};

}  // namespace game
