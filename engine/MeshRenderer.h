// Draws a primitive mesh (box, sphere, capsule, cylinder, quad) with a material at its object's
// world pose and scale. `size` scales the unit primitive before the object's scale.
#pragma once

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"

namespace engine {

enum class MeshKind { Box, Sphere, Capsule, Cylinder, Quad };

class MeshRenderer : public Component {
 public:
  MeshKind mesh = MeshKind::Box;
  Vec3 size{1, 1, 1};
  Material material;
};

}  // namespace engine
