// The settings panel of the menu: sound on or off and its volume, fullscreen, the language of
// every text (English or Chinese, switched at once), analytics consent, the keys, and a reset of
// the progress behind a confirmation. Everything it changes is stored (PlayerSettings, and the
// consent under "analytics_consent"); it shows what is stored, also after a change made elsewhere
// (F11 in the window).
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/LifeToken.h"

namespace engine {
class GameObject;
class Transform;
class UIButton;
class UIText;
class World;
}  // namespace engine

namespace game {

class SettingsPanel : public engine::Component {
 public:
  // Builds the panel (hidden) under the canvas `ui`.
  static SettingsPanel* Build(engine::World& w, engine::Transform* ui);

  // Scene content, set by Build.
  engine::Handle<engine::UIButton> soundButton;
  engine::Handle<engine::UIText> soundText;
  engine::Handle<engine::UIText> volumeText;
  engine::Handle<engine::UIButton> volumeDown;
  engine::Handle<engine::UIButton> volumeUp;
  engine::Handle<engine::UIButton> fullscreenButton;
  engine::Handle<engine::UIText> fullscreenText;
  engine::Handle<engine::UIButton> englishButton;
  engine::Handle<engine::UIButton> chineseButton;
  engine::Handle<engine::UIButton> analyticsButton;
  engine::Handle<engine::UIText> analyticsText;
  engine::Handle<engine::GameObject> confirm;  // "reset the progress?" (hidden until asked)
  std::function<void()> afterReset;            // run once the progress was forgotten

  void Open();
  void Close();
  bool isOpen() const;
  bool confirming() const;
  // The back key: closes the confirmation if it shows, else the panel.
  void Back();

  void ToggleSound();
  // Moves the volume by `steps` of PlayerSettings::kVolumeStep.
  void StepVolume(int steps);
  void ToggleFullscreen();
  void SetLanguage(const std::string& code);
  // Analytics consent (the SDK's KEMBConsent): off or not asked -> on; on -> off.
  void ToggleAnalytics();
  // Shows the confirmation; ConfirmReset forgets the progress, CancelReset keeps it.
  void AskReset();
  void ConfirmReset();
  void CancelReset();

  // Fills the value labels from what is stored.
  void Refresh();

 private:
  engine::LifeToken life_;
};

}  // namespace game
