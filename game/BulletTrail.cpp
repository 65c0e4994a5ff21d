// Bullet trail and ricochet ping.
#include "game/BulletTrail.h"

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
  points_.push_front(transform().position());
  if (points_.size() > kPoints)
    points_.pop_back();
  if (engine::LineRenderer* line = line_.get()) {
    line->setPositionCount(static_cast<int>(points_.size()));
    for (size_t i = 0; i < points_.size(); ++i)
      line->SetPosition(static_cast<int>(i), points_[i]);
  }
}

}  // namespace game
