// Bullet flight, ricochet and kill.
#include "game/Bullet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/BoardFrame.h"
#include "game/BulletFlight.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"

namespace game {

void Bullet::Start() {
  if (engine::GameObject* audio = world().Find("AudioManager2"))
    if (auto* source = audio->GetComponent<engine::AudioSource>())
      audioSource = source->handle<engine::AudioSource>();
  flight_ = BulletFlight::In(world());
  if (flight_)
    flight_->add(*this);
  // Boards stand still: their bounds are taken once.
  if (const BoardFrame* frame = world().FindObjectOfType<BoardFrame>();
      frame && !frame->gameObject().destroyed()) {
    const engine::Vec3 c = frame->transform().position();
    bounded_ = true;
    minX_ = c.x - frame->width * 0.5f;
    maxX_ = c.x + frame->width * 0.5f;
    minZ_ = c.z - frame->height * 0.5f;
    maxZ_ = c.z + frame->height * 0.5f;
  }
}

namespace {

// The level direction of a heading.
engine::Vec3 LevelOf(engine::Vec3 r) {
  return engine::Quat::Euler(0, Bullet::HeadingOf(r), 0) * engine::Vec3{0, 0, 1};
}

}  // namespace

bool Bullet::Prepare(engine::Vec3& position, float& yaw) {
  const engine::Physics& physics = world().physics();
  const float travel = speed * world().time().deltaTime;
  const uint64_t stamp = physics.changeStamp(CollisionMask);
  const bool surfacesChanged = stamp != stamp_;
  stamp_ = stamp;
  hold_ = false;
  if (!surfacesChanged && travel <= lookedAhead_)
    return false;  // the last look-ahead saw this whole move clear, and nothing has moved since
  engine::Vec3 p = transform().position();
  engine::Vec3 d = transform().forward();
  bool changed = false;
  if (surfacesChanged) {
    // Inside a surface (fired from inside one, or a mirror turned onto the bullet): out through
    // the nearest face, staying level, and away from it.
    for (int i = 0; i < kMaxGuardTurns; ++i) {
      engine::PointExit exit;
      if (!physics.Exit(p, CollisionMask, {0, 1, 0}, kSkin, exit))
        break;
      p = exit.point;
      if (engine::Dot(d, exit.normal) < 0)
        d = LevelOf(engine::Reflect(d, exit.normal));
      changed = true;
    }
  }
  // The way this frame's move takes: a surface on it turns the bullet here, as the look-ahead
  // would have one frame earlier.
  bool clear = false;
  for (int i = 0; i < kMaxGuardTurns && !clear; ++i) {
    engine::RaycastHit hit;
    if (!(travel > 0) || !physics.Raycast({p, d}, hit, travel, CollisionMask)) {
      clear = true;
    } else {
      d = LevelOf(engine::Reflect(d, hit.normal));
      changed = true;
    }
  }
  hold_ = !clear;
  if (!changed)
    return false;
  position = p;
  yaw = HeadingOf(d);
  return true;
}

void Bullet::Place(engine::Vec3 position, float yaw) {
  transform().setPositionAndRotation(position, engine::Quat::Euler(0, yaw, 0));
}

bool Bullet::Move() {
  if (!hold_)
    transform().Translate({0, 0, speed * world().time().deltaTime}, engine::Space::Self);
  hold_ = false;
  if (bounded_) {
    const engine::Vec3 p = transform().position();
    if (!(p.x >= minX_ && p.x <= maxX_ && p.z >= minZ_ && p.z <= maxZ_)) {
      world().Destroy(&gameObject());  // off the board after all: no one would see it again
      return false;
    }
  }
  return true;
}

bool Bullet::Cast(float& yaw) {
  const engine::Transform& t = transform();
  const engine::Vec3 forward = t.forward();
  const float reach = speed * world().time().deltaTime + 0.01f;
  const engine::Ray ray{t.position(), forward};
  // The stamp this frame's Prepare read still holds: since then only bullets moved, and bullets
  // are no surfaces of CollisionMask (one that is gets no clear box). A cast inside the clear box
  // taken at that stamp would find nothing.
  if (clearKnown_ && clearStamp_ == stamp_ && engine::Physics::RayInside(ray, reach, clear_)) {
    lookedAhead_ = reach;
    return false;
  }
  const engine::Physics& physics = world().physics();
  engine::RaycastHit hit;
  if (!physics.Raycast(ray, hit, reach, CollisionMask)) {
    lookedAhead_ = reach;
    const int layer = gameObject().layer();
    const bool surface = layer < 0 || layer >= 32 || (CollisionMask & (1u << layer)) != 0;
    clearKnown_ = !surface && physics.ClearBox(ray, kClearAhead, kClearMargin, CollisionMask, clear_);
    clearStamp_ = physics.changeStamp(CollisionMask);
    return false;
  }
  lookedAhead_ = 0;  // the new heading is unchecked
  yaw = HeadingOf(engine::Reflect(forward, hit.normal));
  return true;
}

float Bullet::HeadingOf(engine::Vec3 r) {
  return std::atan2(r.z, r.x) * -57.29578f + 90.0f;
}

void Bullet::Turn(float yaw) {
  transform().setRotation(engine::Quat::Euler(0, yaw, 0));
}

void Bullet::Update() {
  if (flight_)
    return;  // flown by its world's BulletFlight
  engine::Vec3 p;
  if (float yaw = 0; Prepare(p, yaw))
    Place(p, yaw);
  if (!Move())
    return;
  if (float yaw = 0; Cast(yaw))
    Turn(yaw);
}

void Bullet::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& enemy = other.gameObject();
  if (!enemy.CompareTag(kTagEnemy))
    return;
  if (auto* animator = enemy.GetComponent<engine::Animator>())
    animator->SetBool("die", true);
  if (engine::AudioSource* sound = audioSource.get())
    sound->Play();
  if (auto* capsule = enemy.GetComponent<engine::CapsuleCollider>())
    capsule->setEnabled(false);
  enemy.setTag(kTagUntagged);
  if (GameManager* gm = GameManager::instance.get(); gm && gm->ShootBtn && &gm->world() == &world())
    gm->ShootBtn->SetActive(false);
  if (Explosion) {
    engine::GameObject* boom = world().Instantiate(*Explosion, enemy.transform());
    boom->transform().SetParent(nullptr, true);
  }
  world().Destroy(&gameObject());
}

}  // namespace game
