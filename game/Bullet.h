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
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Heading in degrees about y that points forward along the horizontal part of `r`.
  static float HeadingOf(engine::Vec3 r);
};

}  // namespace game
