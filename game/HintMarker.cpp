// The hint's pulsing outline.
#include "game/HintMarker.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/BoardPrefab.h"

namespace game {

namespace {

constexpr float kHalf = 0.47f;   // half the outline's side: just inside the cell
constexpr float kAbove = 0.62f;  // over every board top, under the press ray's start
const engine::Color kHintGlow{0.35f, 1.0f, 0.55f, 1};

}  // namespace

// Zero points keep the outline hidden until a mirror is marked.
void HintMarker::Awake() {
  line_ = gameObject().GetComponent<engine::LineRenderer>();
  if (!line_)
    line_ = gameObject().AddComponent<engine::LineRenderer>();
  line_->setPositionCount(0);
}

// Needs Awake to have run, since it writes through `line_`. Marking again simply replaces the
// previous target and restarts the pulse.
void HintMarker::Mark(engine::GameObject& mirror, int index) {
  mirror_ = mirror.handle();
  index_ = index;
  phase_ = 0;
  const engine::GameObject* plate = BoardPrefab::Plate(mirror);
  // Baseline that Update compares against to notice a turn.
  startYaw_ = plate ? plate->transform().eulerAngles().y : 0;
  const engine::Vec3 c = mirror.transform().position();
  const engine::Vec3 corners[] = {{c.x - kHalf, c.y + kAbove, c.z - kHalf},
                                  {c.x + kHalf, c.y + kAbove, c.z - kHalf},
                                  {c.x + kHalf, c.y + kAbove, c.z + kHalf},
                                  {c.x - kHalf, c.y + kAbove, c.z + kHalf},
                                  {c.x - kHalf, c.y + kAbove, c.z - kHalf}};
  // Four corners plus the first one repeated, which closes the square.
  line_->setPositionCount(5);
  for (int i = 0; i < 5; ++i)
    line_->SetPosition(i, corners[i]);
  // Sets width and colour at once; a mirror without a plate, or one already turning, is cleared
  // here.
  Update();
}

// The index of -1 is what HintButton reads through marked() to become Ready again.
void HintMarker::Clear() {
  index_ = -1;
  mirror_.reset();
  line_->setPositionCount(0);
}

void HintMarker::Update() {
  if (index_ < 0)
    return;
  engine::GameObject* mirror = mirror_.get();
  // A mirror that is gone gives a null plate, which also ends the hint. The yaw check catches a
  // turn that is no longer in progress.
  const engine::GameObject* plate = mirror ? BoardPrefab::Plate(*mirror) : nullptr;
  // A press on the marked mirror takes the hint: the outline goes as the mirror turns.
  if (!plate || engine::Tween::IsRotating(*plate) ||
      std::fabs(plate->transform().eulerAngles().y - startYaw_) > 1.0f) {
    Clear();
    return;
  }
  phase_ += world().time().deltaTime * kPulsesPerSecond;
  // Keeps only the fraction: 1.02 becomes 0.02, the same point of the sine.
  phase_ -= std::floor(phase_);
  const float pulse = 0.5f + 0.5f * std::sin(phase_ * 6.2831853f);
  // Width runs from 0.06 to 0.14 and alpha from 0.45 to 1, both peaking at phase 0.25.
  line_->width = 0.06f + 0.08f * pulse;
  line_->color = {kHintGlow.r, kHintGlow.g, kHintGlow.b, 0.45f + 0.55f * pulse};
}

}  // namespace game
