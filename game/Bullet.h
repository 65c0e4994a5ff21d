// A bullet in flight: moves ahead at a constant speed, turns off surfaces of its collision
// layers by the law of reflection (level afterwards), and kills the first live enemy it touches.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Prefab.h"

namespace engine {
class AudioSource;
class Collider;
}  // namespace engine

namespace game {

class BulletFlight;

class Bullet : public engine::Component {
 public:
  uint32_t CollisionMask = 0;                       // layers whose colliders turn the bullet
  engine::PrefabRef Explosion;                      // created at a killed enemy
  float speed = 5.0f;                               // scene units per second
  engine::Handle<engine::AudioSource> audioSource;  // kill sound, from "AudioManager2"

  // Joins its world's BulletFlight, if the world has one.
  void Start() override;
  // Flight of a bullet whose world has no BulletFlight: move, cast, turn.
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // One frame of flight in three parts (BulletFlight runs each part for all bullets in turn):
  // moves ahead by one frame's travel; casts that far plus 0.01 against CollisionMask, true with
  // the new heading when a surface turns the bullet; turns to that heading, level (the position
  // is kept: the next frame moves along the new heading).
  void Move();
  bool Cast(float& yaw) const;
  void Turn(float yaw);

  // Heading in degrees about y that points forward along the horizontal part of `r`.
  static float HeadingOf(engine::Vec3 r);

 private:
  engine::Handle<BulletFlight> flight_;
};

}  // namespace game
