// Builders of the overlay pieces the scenes are made of: texts, buttons with their labels, and
// modal panels over a dimmed scene. Rectangles are in canvas units (0..1, y up).
#pragma once

#include <string>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
class Transform;
class UIButton;
class UIText;
class World;
}  // namespace engine

namespace game::ui {

inline const engine::Color kButton{0.2f, 0.5f, 0.9f, 1};
inline const engine::Color kButtonQuiet{0.25f, 0.28f, 0.36f, 1};
inline const engine::Color kButtonDanger{0.72f, 0.24f, 0.22f, 1};
inline const engine::Color kTitle{1.0f, 0.9f, 0.45f, 1};
inline const engine::Color kDimText{0.75f, 0.78f, 0.85f, 1};

// Overlay orders: modal panels (and the menu's dim behind them) at kPanelOrder, a confirmation
// over a panel at kConfirmOrder, toasts above every panel, the scene fade above all.
inline constexpr int kPanelOrder = 20;
// Body of a full panel over the menu (settings, level select): it covers every menu button.
inline constexpr engine::Rect kMenuPanelBody{0.02f, 0.085f, 0.96f, 0.81f};
inline constexpr int kConfirmOrder = 24;
inline constexpr int kToastOrder = 60;
inline constexpr int kFadeOrder = 100;

// A text element; with a `textId` it shows that localized text and follows the language.
engine::UIText* MakeText(engine::World& w, const std::string& name, engine::Rect rect, float size,
                         engine::Transform* parent = nullptr, engine::Color color = {1, 1, 1, 1},
                         const std::string& textId = "");

// A button with its label as a child text; returns the button, the label through `label`. A
// `textId` names the label's localized text (which then follows the language); without one the
// label is left to its owner. Every press plays the scene's "AudioButton".
engine::UIButton* MakeButton(engine::World& w, const std::string& name, engine::Rect rect,
                             engine::Color color, int order, engine::Transform* parent,
                             engine::Handle<engine::UIText>* label, const std::string& textId = "");

// An invisible button over a panel's body: a press on the panel stays on it and does not reach
// a button beneath (the world clicks the topmost button only).
void AddPressCatcher(engine::World& w, engine::GameObject& panel, engine::Rect rect, int order);

// A modal panel: its body at `body`, everything under it dimmed, and no press reaching what lies
// beneath while it shows. Its pieces go under the returned object, at `order` + 1.
engine::GameObject* AddModalPanel(engine::World& w, engine::Transform* ui, const std::string& name,
                                  engine::Rect body, int order = kPanelOrder);

}  // namespace game::ui
