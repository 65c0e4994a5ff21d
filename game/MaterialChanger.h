// Decoration: gives its object's mesh one material picked at random at start-up.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Material.h"

namespace game {

class MaterialChanger : public engine::Component {
 public:
  std::vector<engine::Material> build;  // candidate looks
  int32_t rand = 0;                     // index picked at start-up

  // Picks one entry of `build` for the mesh renderer; an empty list leaves the mesh as it is.
  void Start() override;
};

}  // namespace game
