// The fading end of an aim line cut by its length budget.
#include "game/BudgetMark.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/World.h"
#include "game/Reflection.h"

namespace game {

// Builds a child object of the shooter that holds a row of short line pieces and a crossbar, then
// lays them again each frame along the end of the path held by the aim Reflection. Make keeps
// handles rather than pointers, so Update looks every line up again and copes with lost ones.
// Update also shortens the aim line itself, so it has to run after that line has been laid for the
// frame.
BudgetMark* BudgetMark::Make(engine::GameObject& shooter, Reflection& aim, engine::LineRenderer& line) {
  engine::World& w = shooter.world();
  engine::GameObject* o = w.CreateObject("BudgetMark", &shooter.transform());
  auto* mark = o->AddComponent<BudgetMark>();
  mark->aim = aim.handle<Reflection>();
  mark->line = line.handle<engine::LineRenderer>();
  mark->color = line.color;
  // Alpha drops in equal steps, from 0.85 at i = 0 to about 0.14 at i = 5.
  for (int i = 0; i < kFadeSteps; ++i) {
    engine::GameObject* step = w.CreateObject("BudgetFade_" + std::to_string(i), &o->transform());
    auto* l = step->AddComponent<engine::LineRenderer>();
    l->width = line.width;
    // From almost the line's own colour down to a trace of it.
    l->color = {line.color.r, line.color.g, line.color.b,
                0.85f * (1.0f - static_cast<float>(i) / static_cast<float>(kFadeSteps))};
    mark->fade_.push_back(l->handle<engine::LineRenderer>());
  }
  engine::GameObject* bar = w.CreateObject("BudgetBar", &o->transform());
  auto* b = bar->AddComponent<engine::LineRenderer>();
  b->width = line.width * 1.3f;
  b->color = {line.color.r, line.color.g, line.color.b, 0.9f};
  mark->bar_ = b->handle<engine::LineRenderer>();
  return mark;
}

void BudgetMark::Update() {
  const Reflection* r = aim.get();
  engine::LineRenderer* main = line.get();
  shown_ = r && main && r->path().outOfReach && r->path().points.size() >= 2;
  auto hideAll = [this] {
    for (auto& f : fade_)
      if (auto* l = f.get())
        l->setPositionCount(0);
    if (auto* b = bar_.get())
      b->setPositionCount(0);
  };
  if (!shown_) {
    hideAll();
    return;
  }
  // The line's last distinct point is where the budget ran out (later passes repeat it).
  const auto& pts = r->path().points;
  size_t last = pts.size() - 1;
  // For points A, B, C, C this steps back from index 3 to 2, so the segment measured below has a
  // length.
  while (last > 0 && engine::Distance(pts[last - 1], pts[last]) < 1e-5f)
    --last;
  // All points coincide, so there is no direction, and 1 / segment would divide by zero.
  if (last == 0) {
    shown_ = false;
    hideAll();
    return;
  }
  const engine::Vec3 from = pts[last - 1];
  end_ = pts[last];
  const float segment = engine::Distance(from, end_);
  const engine::Vec3 dir = (end_ - from) * (1.0f / segment);
  // A last segment of 0.5 fades over its whole length, so the fade never reaches back past a bend.
  const float fade = std::min(kFadeLength, segment);
  const engine::Vec3 fadeStart = end_ - dir * fade;
  // The solid line stops where the fade begins.
  main->setPositionCount(static_cast<int>(last) + 1);
  main->SetPosition(static_cast<int>(last), fadeStart);
  // With a full fade of 1.2, piece 2 runs from 0.4 to 0.6 past fadeStart; neighbours share an end,
  // leaving no gap.
  for (int i = 0; i < kFadeSteps; ++i) {
    engine::LineRenderer* l = fade_[static_cast<size_t>(i)].get();
    if (!l)
      continue;
    const float a = fade * static_cast<float>(i) / kFadeSteps;
    const float b = fade * static_cast<float>(i + 1) / kFadeSteps;
    l->setPositionCount(2);
    l->SetPosition(0, fadeStart + dir * a);
    l->SetPosition(1, fadeStart + dir * b);
  }
  if (engine::LineRenderer* b = bar_.get()) {
    const engine::Vec3 across{-dir.z, 0, dir.x};  // square to the line, in the board's plane
    b->setPositionCount(2);
    b->SetPosition(0, end_ + across * (kBarLength * 0.5f));
    b->SetPosition(1, end_ - across * (kBarLength * 0.5f));
  }
}

}  // namespace game
