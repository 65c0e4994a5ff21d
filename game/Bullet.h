// A bullet in flight: moves ahead at a constant speed, turns off surfaces of its collision
// layers by the law of reflection (level afterwards), and kills the first live enemy it touches.
// It never passes through a surface: the stretch of each move that the last frame's look-ahead
// did not cover (after a turn, a longer frame, or once a surface moved) is cast first, and a
// bullet found inside a surface (a mirror turned onto it, or fired from inside a wall) is put
// back out through the nearest face, turned away from it. A bullet that is off its board all the
// same is removed.
#pragma once

#include <cstdint>

#include "engine/Collider.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Prefab.h"

namespace engine {
class AudioSource;
}  // namespace engine

namespace game {

class BoardFrame;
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

  // One frame of flight in parts (BulletFlight runs each part for all bullets in turn):
  // Prepare, true with a new pose when the bullet must first leave a surface it is in or turn
  // off one in the way of this frame's move (queries only), and Place to take that pose; Move
  // ahead by one frame's travel (false when that left the board: the bullet is then removed);
  // Cast that far plus 0.01 against CollisionMask, true with the new heading when a surface
  // turns the bullet; Turn to that heading, level (the position is kept: the next frame moves
  // along the new heading).
  bool Prepare(engine::Vec3& position, float& yaw);
  void Place(engine::Vec3 position, float yaw);
  bool Move();
  bool Cast(float& yaw);
  void Turn(float yaw);

  // How far past a face a bullet found inside a surface is put.
  static constexpr float kSkin = 0.005f;
  // How far ahead a clear box reaches, and how wide it is either side of the bullet's line.
  static constexpr float kClearAhead = 4.0f;
  static constexpr float kClearMargin = 0.001f;
  // Casts of one frame's way ahead at most (each may turn the bullet again, as in a corner).
  static constexpr int kMaxGuardTurns = 4;

  // Heading in degrees about y that points forward along the horizontal part of `r`.
  static float HeadingOf(engine::Vec3 r);

 private:
  engine::Handle<BulletFlight> flight_;
  bool bounded_ = false;  // a board was found at start-up: its bounds, in world x and z
  float minX_ = 0, maxX_ = 0, minZ_ = 0, maxZ_ = 0;
  uint64_t stamp_ = UINT64_MAX;  // the physics' change stamp of CollisionMask at the last Prepare
  float lookedAhead_ = 0;        // distance along the heading the last Cast found clear
  bool hold_ = false;            // no way ahead was clear: this frame's move is skipped
  // A box ahead that holds no surface of CollisionMask as of the change stamp clearStamp_: a cast
  // that lies inside it finds nothing and is skipped.
  engine::Bounds clear_{};
  uint64_t clearStamp_ = 0;
  bool clearKnown_ = false;
};

}  // namespace game
