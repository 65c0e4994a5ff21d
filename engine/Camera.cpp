// Orthographic projection between screen pixels and the scene.
#include "engine/Camera.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

// Width over height. A screen without height counts as square, which avoids a division by zero.
float Camera::aspect() const {
  const World& w = world();
  return w.screenHeight() > 0 ? static_cast<float>(w.screenWidth()) / static_cast<float>(w.screenHeight())
                              : 1.0f;
}

Ray Camera::ScreenPointToRay(Vec3 s) const {
  const World& w = world();
  const Transform& t = transform();
  // Pixels become offsets from the screen centre, -0.5 at one edge to 0.5 at the other: on a
  // screen 800 wide, x = 600 gives 0.25. A screen without width maps every x to the centre.
  float nx = w.screenWidth() > 0 ? s.x / static_cast<float>(w.screenWidth()) - 0.5f : 0;
  float ny = w.screenHeight() > 0 ? s.y / static_cast<float>(w.screenHeight()) - 0.5f : 0;
  // 2 * orthographicSize is the full visible height, so with size 5 the top edge (ny = 0.5) lies 5
  // units above the camera. Rays are parallel; only their origin varies.
  Vec3 origin = t.position() + t.right() * (nx * 2 * orthographicSize * aspect()) +
                t.up() * (ny * 2 * orthographicSize);
  return {origin, t.forward()};
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const {
  const World& w = world();
  const Transform& t = transform();
  Vec3 rel = p - t.position();
  float rx = Dot(rel, t.right()) / (2 * orthographicSize * aspect());
  float ry = Dot(rel, t.up()) / (2 * orthographicSize);
  return {(rx + 0.5f) * static_cast<float>(w.screenWidth()),
          (ry + 0.5f) * static_cast<float>(w.screenHeight()), Dot(rel, t.forward())};
}

Camera* Camera::main() {
  const World* w = World::current();
  return w ? main(*w) : nullptr;
}

Camera* Camera::main(const World& w) {
  // A tagged object that is inactive or has no Camera is passed over and the search goes on.
  for (GameObject* o : w.FindGameObjectsWithTag("MainCamera"))
    if (o->activeInHierarchy())
      if (auto* c = o->GetComponent<Camera>())
        return c;
  return nullptr;
}

}  // namespace engine
