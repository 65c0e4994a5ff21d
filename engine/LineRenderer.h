// A polyline drawn through its points in world space.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class LineRenderer : public Component {
 public:
  Color color{1, 0.2f, 0.2f, 1};
  float width = 0.05f;

  int positionCount() const { return static_cast<int>(points_.size()); }
  // Grows or shrinks the point list; new points start at the origin.
  void setPositionCount(int n) { points_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
  void SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < positionCount())
      points_[static_cast<size_t>(index)] = p;
  }
  Vec3 GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? points_[static_cast<size_t>(index)] : Vec3{};
  }
  const std::vector<Vec3>& points() const { return points_; }

 private:
  std::vector<Vec3> points_;
};

}  // namespace engine
