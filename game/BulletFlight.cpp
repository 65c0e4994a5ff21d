// Bullet flight as one step per world.
#include "game/BulletFlight.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/Bullet.h"

namespace game {

engine::Handle<BulletFlight> BulletFlight::In(const engine::World& world) {
  BulletFlight* flight = world.FindObjectOfType<BulletFlight>();
  return flight && !flight->gameObject().destroyed() ? flight->handle<BulletFlight>()
                                                     : engine::Handle<BulletFlight>();
}

void BulletFlight::add(Bullet& bullet) {
  bullets_.push_back(bullet.handle<Bullet>());
}

void BulletFlight::Update() {
  bullets_.erase(std::remove_if(bullets_.begin(), bullets_.end(), [](const auto& b) { return !b; }),
                 bullets_.end());
  flying_.clear();
  turns_.clear();
  for (const auto& h : bullets_)
    if (Bullet* b = h.get(); b->isActiveAndEnabled() && !b->gameObject().destroyed())
      flying_.push_back(b);
  for (Bullet* b : flying_)
    b->Move();
  for (Bullet* b : flying_)
    if (float yaw = 0; b->Cast(yaw))
      turns_.push_back({b, yaw});
  for (auto [b, yaw] : turns_)
    b->Turn(yaw);
}

}  // namespace game
