// Bullet flight, ricochet and kill.
#include "game/Bullet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"

namespace game {

namespace {

// The started bullets of each world, and the frame in which they last flew.
struct Flock {
  std::vector<Bullet*> bullets;
  uint64_t flownFrame = 0;
  std::vector<Bullet*> flying;                   // scratch: the bullets updated this frame
  std::vector<std::pair<Bullet*, float>> turns;  // scratch: new headings
};
std::unordered_map<const engine::World*, Flock>& Flocks() {
  static std::unordered_map<const engine::World*, Flock> flocks;
  return flocks;
}

}  // namespace

void Bullet::Start() {
  if (engine::GameObject* audio = world().Find("AudioManager2"))
    audioSource = audio->GetComponent<engine::AudioSource>();
  Flocks()[&world()].bullets.push_back(this);
  registered_ = true;
}

void Bullet::OnDestroy() {
  if (!registered_)
    return;
  auto it = Flocks().find(&world());
  if (it == Flocks().end())
    return;
  auto& list = it->second.bullets;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty())
    Flocks().erase(it);
  registered_ = false;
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

void Bullet::Update() {
  Flock& flock = Flocks()[&world()];
  const uint64_t frame = world().time().frameCount;
  if (flock.flownFrame == frame)
    return;  // flown already by the first bullet updated in this frame
  flock.flownFrame = frame;
  flock.flying.clear();
  flock.turns.clear();
  for (Bullet* b : flock.bullets)
    if (b->isActiveAndEnabled() && !b->gameObject().destroyed())
      flock.flying.push_back(b);
  for (Bullet* b : flock.flying)
    b->Move();
  for (Bullet* b : flock.flying)
    if (float yaw = 0; b->Cast(yaw))
      flock.turns.push_back({b, yaw});
  // The position is kept: the next frame moves the bullet along its new, level heading.
  for (auto [b, yaw] : flock.turns)
    b->transform().setRotation(engine::Quat::Euler(0, yaw, 0));
}

void Bullet::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& enemy = other.gameObject();
  if (!enemy.CompareTag(kTagEnemy))
    return;
  if (auto* animator = enemy.GetComponent<engine::Animator>())
    animator->SetBool("die", true);
  if (audioSource)
    audioSource->Play();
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
