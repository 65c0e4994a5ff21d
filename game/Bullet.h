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
  // Flight: moves ahead by one frame's travel, casts that far plus 0.01 against CollisionMask
  // and turns off what it hits. The first bullet updated in a frame flies every bullet of its
  // world (all moves, then all casts, then all turns), so that the physics is brought up to date
  // once per frame rather than once per bullet. Bullets ignore each other (their layer is outside
  // CollisionMask), so the outcome is that of move-cast-turn bullet by bullet.
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDestroy() override;

  // Heading in degrees about y that points forward along the horizontal part of `r`.
  static float HeadingOf(engine::Vec3 r);

 private:
  void Move();
  // Casts ahead; true with the new heading when a surface turns the bullet.
  bool Cast(float& yaw) const;
  bool registered_ = false;
};

}  // namespace game
