// Bullet flight as one step per world.
#include "game/BulletFlight.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/Bullet.h"

namespace game {

// Flies a world's registered bullets in phases, each phase working on the list the one before it
// left. Bullets are held between frames as handles; the raw pointers in the scratch lists are
// gathered afresh at each step.
engine::Handle<BulletFlight> BulletFlight::In(const engine::World& world) {
  BulletFlight* flight = world.FindObjectOfType<BulletFlight>();
  return flight && !flight->gameObject().destroyed() ? flight->handle<BulletFlight>()
                                                     : engine::Handle<BulletFlight>();
}

void BulletFlight::add(Bullet& bullet) {
  bullets_.push_back(bullet.handle<Bullet>());
  ++added_;
}

void BulletFlight::Update() {
  flying_.clear();
  turns_.clear();
  // One look-up per handle: the gone ones leave the list, the live ones fly.
  size_t kept = 0;
  for (size_t i = 0; i < bullets_.size(); ++i) {
    Bullet* b = bullets_[i].get();
    if (!b)
      continue;
    // Packs live handles to the front in order; kept never passes i, so no unread entry is
    // overwritten. A disabled bullet keeps its place but does not fly.
    bullets_[kept++] = bullets_[i];
    if (b->isActiveAndEnabled() && !b->gameObject().destroyed())
      flying_.push_back(b);
  }
  bullets_.resize(kept);
  places_.clear();
  for (Bullet* b : flying_) {
    engine::Vec3 p;
    if (float yaw = 0; b->Prepare(p, yaw))
      places_.push_back({b, p, yaw});
  }
  for (const Place& pl : places_)
    pl.bullet->Place(pl.position, pl.yaw);
  moved_.clear();
  for (Bullet* b : flying_)
    if (b->Move())
      moved_.push_back(b);
  for (Bullet* b : moved_)
    if (float yaw = 0; b->Cast(yaw))
      turns_.push_back({b, yaw});
  flown_ = moved_.size();
  // Bullets added since the last step are now covered by flown_, and keeping the count would make
  // flying() count them twice.
  added_ = 0;
  for (auto [b, yaw] : turns_)
    b->Turn(yaw);
}

}  // namespace game
