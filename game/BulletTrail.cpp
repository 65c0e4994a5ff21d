// Bullet trail and ricochet ping.
#include "game/BulletTrail.h"

#include <algorithm>

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/World.h"

namespace game {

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
  if (started_ && engine::Dot(heading, heading_) < 0.999f) {
    ++ricochets_;
    if (engine::AudioSource* a = ping_.get())
      a->Play();
  }
  heading_ = heading;
  started_ = true;
  head_ = (head_ + kPoints - 1) % kPoints;
  points_[head_] = transform().position();
  count_ = std::min(count_ + 1, kPoints);
  if (engine::LineRenderer* line = line_.get()) {
    // Newest first.
    line->setPositionCount(static_cast<int>(count_));
    for (size_t i = 0; i < count_; ++i)
      line->SetPosition(static_cast<int>(i), points_[(head_ + i) % kPoints]);
  }
}

}  // namespace game
