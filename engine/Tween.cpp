// Rotation tweens, run by a small component on the turned object.
#include "engine/Tween.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

namespace {

// Turns an object's local rotation through Euler angles over time. RotateBy starts or extends the
// turn on one reused component, and Update advances it by frame time. Finishing sets the exact
// target and clears the running flag IsRotating reads.
class RotateTween : public Component {
 public:
  Vec3 fromEuler{};
  Vec3 toEuler{};
  float duration = 0;
  float elapsed = 0;
  bool running = false;

  void begin(Vec3 deltaDegrees, float seconds) {
    if (running) {
      fromEuler = currentEuler();  // go on from the pose reached, towards the extended target
      // Extends the old target, not the pose: halfway through 0 to 360, another 360 runs from 180
      // to 720.
      toEuler = toEuler + deltaDegrees;
    } else {
      fromEuler = transform().localRotation().eulerAngles();
      toEuler = fromEuler + deltaDegrees;
    }
    duration = std::max(0.0f, seconds);
    elapsed = 0;
    running = true;
    // Zero or negative durations land at once, without waiting for Update.
    if (duration == 0)
      finish();
  }

  Vec3 currentEuler() const {
    float t = duration > 0 ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    float e = t * t * (3 - 2 * t);  // smooth in and out
    // Blending angles, not quaternions, keeps whole turns visible: 0 and 360 are the same
    // rotation.
    return Lerp(fromEuler, toEuler, e);
  }

  void Update() override {
    if (!running)
      return;
    elapsed += world().time().deltaTime;
    if (elapsed >= duration) {
      finish();
      return;
    }
    transform().setLocalRotation(Quat::Euler(currentEuler()));
  }

  void finish() {
    transform().setLocalRotation(Quat::Euler(toEuler));
    running = false;
  }
};

}  // namespace

void Tween::RotateBy(GameObject& object, Vec3 turns, float duration) {
  auto* tw = object.GetComponent<RotateTween>();
  if (!tw)
    tw = object.AddComponent<RotateTween>();
  tw->begin(turns * 360.0f, duration);
}

bool Tween::IsRotating(const GameObject& object) {
  auto* tw = object.GetComponent<RotateTween>();
  // False too for an object never turned, which has no component.
  return tw && tw->running;
}

}  // namespace engine
