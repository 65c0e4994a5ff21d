// One font size for the labels of a row of buttons: the largest, up to `maxSize`, at which every
// label of the row fits its button with a margin on both sides. Labels that change (the hint
// button's states, the language) are measured again each frame, so the row stays one size.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class UIText;
}

namespace game {

class LabelRow : public engine::Component {
 public:
  float maxSize = 0.026f;
  // Free space left and right of a label, as a fraction of its button's width.
  float margin = 0.08f;

  // Adds `label` to the row; its button's width is taken as the label's width now.
  void Add(engine::UIText* label);
  // The size the row's labels get for their texts as they are.
  float RowSize() const;

  void Update() override;

 private:
  struct Label {
    engine::Handle<engine::UIText> text;
    float width = 0;
  };
  std::vector<Label> labels_;
};

}  // namespace game
