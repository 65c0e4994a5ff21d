// A bullet in flight: moves ahead at a constant speed, turns off surfaces of its collision
// layers by the law of reflection (level afterwards), and kills the first live enemy it touches.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Prefab.h"

namespace engine {
class AudioSource;
class Collider;
}  // namespace engine

namespace game {

class Bullet : public engine::Component {
 public:
  uint32_t CollisionMask = 0;                  // layers whose colliders turn the bullet
  engine::PrefabRef Explosion;                 // created at a killed enemy
  float speed = 5.0f;                          // scene units per second
  engine::AudioSource* audioSource = nullptr;  // kill sound, from "AudioManager2"

  void Start() override;
  // Moves, then casts ahead and turns off what it hits. The first bullet updated in a frame moves
  // every bullet of its world, so that the physics tree is brought up to date once per frame
  // rather than once per bullet; each bullet then casts in its own update. Bullets ignore each
  // other (their layer is outside CollisionMask), so the outcome is the same as move-then-cast
  // bullet by bullet.
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDestroy() override;

  // Heading in degrees about y that points forward along the horizontal part of `r`.
  static float HeadingOf(engine::Vec3 r);

 private:
  void Move();
  bool registered_ = false;
};

}  // namespace game
