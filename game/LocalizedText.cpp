// Labels that follow the language.
#include "game/LocalizedText.h"

#include "engine/GameObject.h"
#include "engine/UIText.h"
#include "game/PlayerSettings.h"
#include "sdk/KEMBLocalization.h"

namespace game {

// Keeps one text id and writes its text to the UIText on the same object. The listener is added
// only when no id was held before, so binding another id swaps the text without a second refresh
// per change.
void LocalizedText::bind(const std::string& id) {
  const bool first = id_.empty();
  id_ = id;
  refresh();
  if (first)
    PlayerSettings::addListener(life_, [this] { refresh(); });
}

void LocalizedText::refresh() {
  if (id_.empty())
    return;
  if (auto* t = gameObject().GetComponent<engine::UIText>())
    t->text = Kemb::KEMBLocalization::getString(id_);
}

}  // namespace game
