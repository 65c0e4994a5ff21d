// Mirror presses and quarter turns.
#include "game/RotateRef.h"

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/GameManager.h"
#include "game/UiPointer.h"

namespace game {

// Turns a mirror when a press ray hits its own object, and lets other code turn it back. Start
// looks the sound source up by name, so that object must exist by then. Update filters the press,
// RotateR turns and reports it, and TurnBack turns without reporting.
void RotateRef::Start() {
  if (engine::GameObject* audio = world().Find("AudioManager"))
    audioSource = engine::HandleOf(audio->GetComponent<engine::AudioSource>());
}

void RotateRef::Update() {
  const engine::Input& input = world().input();
  if (!input.GetMouseButtonDown(0))
    return;
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam || UiPointer::Over(world(), input.mousePosition()))
    return;  // a press on the overlay belongs to the overlay
  engine::RaycastHit hit;
  if (!world().physics().Raycast(cam->ScreenPointToRay(input.mousePosition()), hit))
    return;
  // Another object in front of the mirror takes the hit, and the mirror stays as it is.
  if (engine::Transform* t = hit.transform(); t && &t->gameObject() == &gameObject())
    RotateR();
}

void RotateRef::RotateR() {
  if (engine::AudioSource* sound = audioSource.get())
    sound->Play();
  engine::Tween::RotateBy(turning(), {0, 0.25f, 0}, kTurnSeconds);
  // A manager that belongs to a different world is not told.
  if (GameManager* gm = GameManager::instance.get(); gm && &gm->world() == &world())
    gm->NotePress(*this);
}

void RotateRef::TurnBack() {
  if (engine::AudioSource* sound = audioSource.get())
    sound->Play();
  engine::Tween::RotateBy(turning(), {0, -0.25f, 0}, kTurnSeconds);
}

engine::GameObject& RotateRef::turning() {
  return plate ? *plate.get() : gameObject();
}

}  // namespace game
