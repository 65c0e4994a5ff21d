// A mirror: a press on it (seen through the main camera) turns it a quarter turn with a click.
// The press must hit the mirror's own object (on a board, its cell-sized press area); what turns
// is `plate` when one is set (a board's mirror keeps its cell and turns its plate), else the
// object itself.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

namespace game {

class RotateRef : public engine::Component {
 public:
  engine::Handle<engine::AudioSource> audioSource;  // turn sound, from "AudioManager"
  engine::Handle<engine::GameObject> plate;         // the part that turns (empty: the object itself)

  static constexpr float kTurnSeconds = 0.5f;

  void Start() override;
  void Update() override;
  // Plays the turn sound and starts a quarter turn about y over half a second; the level manager
  // of this world counts it as a press.
  void RotateR();
  // Undo of a press: the turn sound and a quarter turn back (not counted as a press).
  void TurnBack();
  // The object a turn rotates.
  engine::GameObject& turning();
};

}  // namespace game
