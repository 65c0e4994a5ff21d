// Toast timing.
#include "game/Toast.h"

#include "engine/GameObject.h"
#include "engine/UIText.h"
#include "engine/World.h"

namespace game {

void Toast::Show(const std::string& text) {
  shown_ = text;
  left_ = kSeconds;
  for (engine::Transform* child : transform().children())
    if (auto* label = child->gameObject().GetComponent<engine::UIText>())
      label->text = text;
  gameObject().SetActive(true);
}

bool Toast::showing() const {
  return gameObject().activeInHierarchy();
}

void Toast::Update() {
  left_ -= world().time().deltaTime;
  if (left_ <= 0)
    gameObject().SetActive(false);
}

}  // namespace game
