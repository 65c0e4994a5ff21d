// A mirror: a press on it (seen through the main camera) turns it a quarter turn with a click.
#pragma once

#include "engine/Component.h"

namespace engine {
class AudioSource;
}

namespace game {

class RotateRef : public engine::Component {
 public:
  engine::AudioSource* audioSource = nullptr;  // turn sound, from "AudioManager"

  static constexpr float kTurnSeconds = 0.5f;

  void Start() override;
  void Update() override;
  // Plays the turn sound and starts a quarter turn about y over half a second.
  void RotateR();
};

}  // namespace game
