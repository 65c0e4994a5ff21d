// A named surface look: what a mesh renderer draws with.
#pragma once

#include <string>

#include "engine/Math.h"

namespace engine {

struct Material {
  std::string name;
  Color color{};
  bool operator==(const Material&) const = default;
};

}  // namespace engine
