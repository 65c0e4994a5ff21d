// Orthographic camera component. The scene's main camera is the camera whose object is tagged
// "MainCamera"; screen-point rays go from the camera plane along its forward axis.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the visible height in scene units
  Color background{0.08f, 0.09f, 0.12f, 1};

  // Ray through a point given in screen pixels (origin bottom left).
  Ray ScreenPointToRay(Vec3 screenPos) const;
  // Screen pixels (x, y) and depth along the view (z) of a world point.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  float aspect() const;

  // The first active camera of `world` tagged "MainCamera", or nullptr.
  static Camera* main(const World& world);
  // The same for the current world (World::current); nullptr outside a frame or scene build.
  static Camera* main();
};

}  // namespace engine
