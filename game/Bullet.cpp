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
}

void Bullet::Move() {
  transform().Translate({0, 0, speed * world().time().deltaTime}, engine::Space::Self);
}

bool Bullet::Cast(float& yaw) const {
  const engine::Transform& t = transform();
  const engine::Vec3 forward = t.forward();
  engine::RaycastHit hit;
  if (!world().physics().Raycast({t.position(), forward}, hit, speed * world().time().deltaTime + 0.01f,
                                 CollisionMask))
    return false;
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
  Move();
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
