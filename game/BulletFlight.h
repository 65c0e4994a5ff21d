// BulletFlight: the per-world step that flies every bullet of its world once a frame, in its own
// Update: all checks of the way ahead, then the poses they call for, all moves, all casts, then all
// turns, so the physics is brought up to date a few times per frame rather than once per bullet. Bullets
// ignore each other (their layer is outside their CollisionMask), so the outcome is that of move-cast-turn
// bullet by bullet. A scene that shoots holds one, created before anything else so the bullets have flown
// before other components look; a bullet in a world without one flies on its own.
#pragma once

#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class World;
}

namespace game {

class Bullet;

class BulletFlight : public engine::Component {
 public:
  void Update() override;
  // Flies `bullet` from now on, until it is destroyed.
  void add(Bullet& bullet);
  // The flight step of `world`, or an empty handle when it has none.
  static engine::Handle<BulletFlight> In(const engine::World& world);
  size_t bulletCount() const { return bullets_.size(); }
  // Bullets in flight: those flown at this frame's step that were not removed by it, and those
  // added since (a kill later in the frame counts from the next step on).
  size_t flying() const { return flown_ + added_; }

 private:
  std::vector<engine::Handle<Bullet>> bullets_;
  std::vector<Bullet*> flying_;  // scratch: the bullets flown this frame
  size_t flown_ = 0;
  size_t added_ = 0;
  std::vector<Bullet*> moved_;                    // scratch: the bullets still on the board
  std::vector<std::pair<Bullet*, float>> turns_;  // scratch: new headings
  struct Place {
    Bullet* bullet;
    engine::Vec3 position;
    float yaw;
  };
  std::vector<Place> places_;  // scratch: poses taken before the move
};

}  // namespace game
