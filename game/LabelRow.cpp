// One font size over a row of button labels.
#include "game/LabelRow.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/UIText.h"
#include "game/PopIn.h"
#include "game/TextWrap.h"

namespace game {

void LabelRow::Add(engine::UIText* label) {
  if (label)
    labels_.push_back({engine::HandleOf(label), label->rect.w});
}

float LabelRow::RowSize() const {
  float size = maxSize;
  for (const Label& l : labels_)
    if (const engine::UIText* t = l.text.get())
      size = std::min(size, TextWrap::FitSize(t->text, l.width * (1 - 2 * margin), maxSize));
  return size;
}

void LabelRow::Update() {
  const float size = RowSize();
  for (const Label& l : labels_) {
    engine::UIText* t = l.text.get();
    if (!t)
      continue;
    // A label that pops in with its button is sized through the pop, which scales from it.
    PopIn* pop = nullptr;
    for (engine::Transform* p = &t->gameObject().transform(); p && !pop; p = p->parent())
      pop = p->gameObject().GetComponent<PopIn>();
    if (pop)
      pop->SetBaseFontSize(*t, size);
    else
      t->fontSize = size;
  }
}

}  // namespace game
