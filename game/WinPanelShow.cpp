// Win panel entrance.
#include "game/WinPanelShow.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "engine/World.h"

namespace game {

// Plays the win sound once and pulses the title from white back to its own colour, while holding
// the retry button disabled on every frame. Start() looks up the sound; the first Update() plays
// it and saves the title's colour before the pulse overwrites it.
void WinPanelShow::Start() {
  if (engine::GameObject* o = world().Find("AudioWin"))
    if (auto* a = o->GetComponent<engine::AudioSource>())
      sound_ = a->handle<engine::AudioSource>();
}

void WinPanelShow::Update() {
  if (engine::UIButton* r = retry.get())
    r->interactable = false;
  if (!played_) {
    played_ = true;
    if (engine::AudioSource* a = sound_.get())
      a->Play();
    if (engine::UIText* t = title.get())
      base_ = t->color;
  }
  if (elapsed_ >= pulseSeconds)
    return;
  elapsed_ += world().time().deltaTime;
  if (engine::UIText* t = title.get()) {
    // The title flashes towards white a few times, fading out to its own colour.
    const float fade = 1 - std::clamp(elapsed_ / pulseSeconds, 0.0f, 1.0f);
    // Three flashes a second: k is 1 (white) at the start and 0 (own colour) a sixth of a second
    // later, with fade lowering each peak.
    const float k = fade * 0.5f * (1 + std::cos(elapsed_ * 2 * engine::kPi * 3.0f));
    t->color = {base_.r + (1 - base_.r) * k, base_.g + (1 - base_.g) * k, base_.b + (1 - base_.b) * k,
                base_.a};
  }
}

}  // namespace game
