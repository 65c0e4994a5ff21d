// Overlay builders shared by the scenes.
#include "game/UiBuild.h"

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/LocalizedText.h"

namespace game::ui {

using engine::GameObject;
using engine::Rect;

// Builds overlay pieces as objects on the UI layer, the larger ones out of the smaller: a button
// gets its label from MakeText(), and a modal panel gets a dimming sheet and a press catcher as
// children. Which piece draws on top and takes a press rests on the order numbers passed down, so
// these must stay consistent between a panel and its contents.
engine::UIText* MakeText(engine::World& w, const std::string& name, Rect rect, float size,
                         engine::Transform* parent, engine::Color color, const std::string& textId) {
  GameObject* o = w.CreateObject(name, parent);
  o->setLayer(engine::kLayerUI);
  auto* t = o->AddComponent<engine::UIText>();
  t->rect = rect;
  t->fontSize = size;
  t->color = color;
  if (!textId.empty())
    o->AddComponent<LocalizedText>()->bind(textId);
  return t;
}

engine::UIButton* MakeButton(engine::World& w, const std::string& name, Rect rect, engine::Color color,
                             int order, engine::Transform* parent, engine::Handle<engine::UIText>* label,
                             const std::string& textId) {
  GameObject* o = w.CreateObject(name, parent);
  o->setLayer(engine::kLayerUI);
  auto* b = o->AddComponent<engine::UIButton>();
  b->rect = rect;
  b->color = color;
  b->order = order;
  // Every press of a button is heard (the scene's "AudioButton").
  b->AddListener([] {
    // The world is looked up at press time, not captured, so the listener holds no pointer to the
    // one it was built in; with no "AudioButton" the press is silent.
    if (engine::World* cw = engine::World::current())
      if (GameObject* audio = cw->Find("AudioButton"))
        if (auto* a = audio->GetComponent<engine::AudioSource>())
          a->Play();
  });
  // The label shares the button's rectangle, its font size following the height: a button 0.08
  // high gets text of 0.036.
  engine::UIText* t = MakeText(w, name + "Text", rect, rect.h * 0.45f, &o->transform(), {1, 1, 1, 1}, textId);
  if (label)
    *label = engine::HandleOf(t);
  return b;
}

void AddPressCatcher(engine::World& w, GameObject& panel, Rect rect, int order) {
  GameObject* o = w.CreateObject(panel.name() + "Body", &panel.transform());
  o->setLayer(engine::kLayerUI);
  auto* b = o->AddComponent<engine::UIButton>();
  b->rect = rect;
  // Zero alpha keeps the catcher unseen; it has no listener, since taking the press is its whole
  // job.
  b->color = {0, 0, 0, 0};
  b->order = order;
}

GameObject* AddModalPanel(engine::World& w, engine::Transform* ui, const std::string& name, Rect body,
                          int order) {
  GameObject* o = w.CreateObject(name, ui);
  o->setLayer(engine::kLayerUI);
  auto* panel = o->AddComponent<engine::UIPanel>();
  panel->rect = body;
  panel->color = {0.07f, 0.08f, 0.13f, 1};
  panel->order = order;
  GameObject* dim = w.CreateObject(name + "Dim", &o->transform());
  dim->setLayer(engine::kLayerUI);
  auto* shade = dim->AddComponent<engine::UIPanel>();
  shade->rect = {0, 0, 1, 1};
  shade->color = {0, 0, 0, 0.6f};
  // At the default order of 20 the dim lies at 19, body and catcher at 20, and the panel's own
  // buttons at 21, above the catcher.
  shade->order = order - 1;
  // Covers the whole canvas, not just the body, so presses beside the panel are held back too.
  AddPressCatcher(w, *o, {0, 0, 1, 1}, order);
  return o;
}

}  // namespace game::ui
