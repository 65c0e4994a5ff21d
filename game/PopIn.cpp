// Pop-in of overlay elements.
#include "game/PopIn.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "engine/World.h"

namespace game {

namespace {

// Scales a group of panels, buttons and texts about their common centre. The first Update records
// the full-size rectangles and font sizes once, and later frames compute from that record, not
// from the current sizes, so rounding does not build up. A gap in the frame numbers Update sees
// restarts the growth. The font size has its own setter because a direct change would be
// overwritten while growing.
void Gather(engine::GameObject& o, std::vector<engine::Component*>& out) {
  for (auto& c : o.components())
    if (dynamic_cast<engine::UIPanel*>(c.get()) || dynamic_cast<engine::UIButton*>(c.get()) ||
        dynamic_cast<engine::UIText*>(c.get()))
      out.push_back(c.get());
  for (engine::Transform* child : o.transform().children())
    Gather(child->gameObject(), out);
}

// Covers the same three types as Gather, so collect and apply can use the result without a null
// check.
engine::Rect* RectOf(engine::Component* c) {
  if (auto* p = dynamic_cast<engine::UIPanel*>(c))
    return &p->rect;
  if (auto* b = dynamic_cast<engine::UIButton*>(c))
    return &b->rect;
  if (auto* t = dynamic_cast<engine::UIText*>(c))
    return &t->rect;
  return nullptr;
}

}  // namespace

void PopIn::collect() {
  std::vector<engine::Component*> found;
  Gather(gameObject(), found);
  // The box starts inside out; if no part is added, the centre comes out as 0.5, 0.5.
  float x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  for (engine::Component* c : found) {
    const engine::Rect r = *RectOf(c);
    // A shade over the whole screen stays whole while what it sets off grows.
    if (r.x <= 0 && r.y <= 0 && r.x + r.w >= 1 && r.y + r.h >= 1)
      continue;
    auto* t = dynamic_cast<engine::UIText*>(c);
    parts_.push_back({c->handle(), r, t ? t->fontSize : 0});
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.w);
    y1 = std::max(y1, r.y + r.h);
  }
  centre_ = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
  collected_ = true;
}

void PopIn::apply(float scale) {
  for (const Part& p : parts_) {
    engine::Component* c = p.element.get();
    if (!c)
      continue;
    engine::Rect* r = RectOf(c);
    r->x = centre_.x + (p.rect.x - centre_.x) * scale;
    r->y = centre_.y + (p.rect.y - centre_.y) * scale;
    r->w = p.rect.w * scale;
    r->h = p.rect.h * scale;
    if (auto* t = dynamic_cast<engine::UIText*>(c))
      t->fontSize = p.fontSize * scale;
  }
}

void PopIn::SetBaseFontSize(engine::UIText& text, float size) {
  if (!collected_) {  // not shown yet: the size is taken when it first appears
    text.fontSize = size;
    return;
  }
  for (Part& p : parts_)
    if (p.element.get() == &text)
      p.fontSize = size;
  // While growing, the next apply picks up the new base size, so the text is left alone here.
  if (!popping_)
    text.fontSize = size;
}

void PopIn::Update() {
  if (!collected_)
    collect();
  const uint64_t frame = world().time().frameCount;
  if (frame != lastFrame_ + 1) {  // hidden in the frame before: it appears now
    popping_ = true;
    elapsed_ = 0;
  }
  lastFrame_ = frame;
  if (!popping_)
    return;
  elapsed_ += world().time().deltaTime;
  // A duration of 0 or less gives t = 1, which finishes the growth within one Update.
  const float t = duration > 0 ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f;
  // Ease out with a small overshoot (back easing).
  const float k = 1.7f, u = t - 1;
  // With fromScale 0.6, t = 0 gives e = 0 and scale 0.6, t = 0.5 gives e = 1.0875 and scale 1.035,
  // and t = 1 gives e = 1.
  const float e = 1 + (k + 1) * u * u * u + k * u * u;
  apply(fromScale + (1 - fromScale) * e);
  if (t >= 1) {
    // Ends on a scale of exactly 1, free of rounding in the blend above.
    apply(1);
    popping_ = false;
  }
}

}  // namespace game
