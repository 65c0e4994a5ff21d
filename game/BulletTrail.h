// A bullet's trail and ricochet sound: a fading streak along the last few positions of the
// bullet (a line on a child object), and a ping each time the bullet's heading turns.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class AudioSource;
class LineRenderer;
}  // namespace engine

namespace game {

class BulletTrail : public engine::Component {
 public:
  static constexpr size_t kPoints = 10;  // positions kept, one a frame

  void Start() override;
  void Update() override;
  // Ricochets heard so far.
  int ricochets() const { return ricochets_; }

 private:
  engine::Handle<engine::LineRenderer> line_;
  engine::Handle<engine::AudioSource> ping_;
  size_t count_ = 0;  // positions kept so far, up to kPoints (the line holds them, newest first)
  engine::Vec3 heading_{};
  bool started_ = false;
  int ricochets_ = 0;
};

}  // namespace game
