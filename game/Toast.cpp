// Toast layout and timing.
#include "game/Toast.h"

#include <algorithm>
#include <vector>

#include "engine/GameObject.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/TextWrap.h"

namespace game {

// Lays the message out in the toast's text children and restarts the countdown, which Update()
// runs down until it switches the object off; showing() reads that active state back. The pill's
// rectangle is saved on the first call and later sizes start from it, so a tall message does not
// leave a taller pill for the next one.
void Toast::Show(const std::string& text) {
  shown_ = text;
  left_ = kSeconds;
  auto* pill = gameObject().GetComponent<engine::UIPanel>();
  if (pill && !measured_) {
    box_ = pill->rect;
    measured_ = true;
  }
  for (engine::Transform* child : transform().children()) {
    auto* label = child->gameObject().GetComponent<engine::UIText>();
    if (!label)
      continue;
    std::vector<std::string> lines = TextWrap::Lines(text, label->rect.w, label->fontSize);
    if (lines.size() > static_cast<size_t>(kMaxLines)) {
      lines.resize(kMaxLines);
      lines.back() += "…";
    }
    laidOut_.clear();
    for (size_t i = 0; i < lines.size(); ++i)
      laidOut_ += (i ? "\n" : "") + lines[i];
    label->text = laidOut_;
    if (pill) {
      const float textHeight = static_cast<float>(lines.size()) * label->fontSize * TextWrap::kLineSkip;
      // At a font size of 0.03, three lines need 3 * 0.03 * 1.3 + 2 * 0.025 = 0.167; a pill built
      // taller keeps its height.
      const float h = std::max(box_.h, textHeight + 2 * kPadding);
      const float middle = box_.y + box_.h / 2;
      pill->rect = {box_.x, middle - h / 2, box_.w, h};
      label->rect = {label->rect.x, pill->rect.y, label->rect.w, h};
    }
  }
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
