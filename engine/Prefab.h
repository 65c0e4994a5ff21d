// An object template: a name, a pose of its own and a function that fills a fresh root object
// with components and children. World::Instantiate makes an instance of it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Math.h"

namespace engine {

class GameObject;

struct Prefab {
  std::string name;
  Vec3 position{};
  Quat rotation{};
  Vec3 scale{1, 1, 1};
  std::function<void(GameObject& root)> build;
};

using PrefabRef = std::shared_ptr<const Prefab>;

inline PrefabRef MakePrefab(std::string name, std::function<void(GameObject&)> build, Vec3 position = {},
                            Quat rotation = {}) {
  auto p = std::make_shared<Prefab>();
  p->name = std::move(name);
  p->build = std::move(build);
  p->position = position;
  p->rotation = rotation;
  return p;
}

}  // namespace engine
