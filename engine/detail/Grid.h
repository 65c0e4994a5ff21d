// A uniform grid over axis-aligned boxes for short physics queries: each cell lists the items
// whose box touches it, and items that would span many cells are kept in one short list tested
// every time. Built from scratch whenever the boxes change. Private to the engine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Collider.h"
#include "engine/Math.h"

namespace engine::detail {

class Grid {
 public:
  // Builds the grid over the items (indices into `bounds`).
  void build(const std::vector<Bounds>& bounds, const std::vector<uint32_t>& items);
  // Length of a cell's side; queries much larger than this are better served by the tree.
  float cellSize() const { return cell_; }

  // Calls f(item) once for each item whose box (in `bounds`) overlaps b.
  template <class F>
  void overlap(const Bounds& b, const std::vector<Bounds>& bounds, F&& f);

 private:
  static bool touches(const Bounds& a, const Bounds& b) {
    return !((a.min.x > b.max.x) | (a.max.x < b.min.x) | (a.min.y > b.max.y) | (a.max.y < b.min.y) |
             (a.min.z > b.max.z) | (a.max.z < b.min.z));
  }
  int cellOf(float v, float lo, int n) const {
    float c = std::floor((v - lo) * inv_);
    if (!(c > 0))
      return 0;
    return c >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(c);
  }

  Bounds box_{};
  float cell_ = 1, inv_ = 1;
  int n_[3] = {0, 0, 0};
  std::vector<uint32_t> start_;    // per cell, into entries_; one extra at the end
  std::vector<uint32_t> entries_;  // item indices, cell after cell
  std::vector<uint32_t> big_;      // items spanning many cells
  std::vector<uint32_t> mark_;     // per item: the query that last reported it
  uint32_t query_ = 0;
};

template <class F>
void Grid::overlap(const Bounds& b, const std::vector<Bounds>& bounds, F&& f) {
  for (uint32_t item : big_)
    if (touches(bounds[item], b))
      f(item);
  if (start_.empty() || !touches(box_, b))
    return;
  if (++query_ == 0) {  // the stamps wrapped: forget them all
    std::fill(mark_.begin(), mark_.end(), 0);
    query_ = 1;
  }
  int x0 = cellOf(b.min.x, box_.min.x, n_[0]), x1 = cellOf(b.max.x, box_.min.x, n_[0]);
  int y0 = cellOf(b.min.y, box_.min.y, n_[1]), y1 = cellOf(b.max.y, box_.min.y, n_[1]);
  int z0 = cellOf(b.min.z, box_.min.z, n_[2]), z1 = cellOf(b.max.z, box_.min.z, n_[2]);
  for (int z = z0; z <= z1; ++z)
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        size_t cell = (static_cast<size_t>(z) * n_[1] + y) * n_[0] + x;
        for (uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
          uint32_t item = entries_[k];
          if (mark_[item] == query_)
            continue;
          mark_[item] = query_;
          if (touches(bounds[item], b))
            f(item);
        }
      }
}

}  // namespace engine::detail
