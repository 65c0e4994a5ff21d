// Bullet trail and ricochet ping.
#include "game/BulletTrail.h"

#include <algorithm>

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/World.h"

namespace game {

// Looks up the line and the sound once, then each frame compares the bullet's heading with the
// last one and pushes its position onto the front of the line. The line itself stores the trail,
// and either part may be absent.
void BulletTrail::Start() {
  for (engine::Transform* child : transform().children())
    if (auto* l = child->gameObject().GetComponent<engine::LineRenderer>())
      line_ = l->handle<engine::LineRenderer>();
  if (engine::GameObject* o = world().Find("AudioRicochet"))
    if (auto* a = o->GetComponent<engine::AudioSource>())
      ping_ = a->handle<engine::AudioSource>();
}

void BulletTrail::Update() {
  const engine::Vec3 heading = transform().forward();
  // A dot below 0.999 means a turn of more than about 2.6 degrees; started_ keeps the unset first
  // heading from counting as one.
  if (started_ && engine::Dot(heading, heading_) < 0.999f) {
    ++ricochets_;
    if (engine::AudioSource* a = ping_.get())
      a->Play();
  }
  heading_ = heading;
  started_ = true;
  count_ = std::min(count_ + 1, kPoints);
  if (engine::LineRenderer* line = line_.get()) {
    // Newest first: the older ones move down one place, the oldest drops off the end.
    const int n = static_cast<int>(count_);
    line->setPositionCount(n);
    // Runs from the tail, since going forwards would copy the newest point into every place.
    for (int i = n - 1; i > 0; --i)
      line->SetPosition(i, line->GetPosition(i - 1));
    line->SetPosition(0, transform().position());
  }
}

}  // namespace game
