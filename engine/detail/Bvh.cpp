// Construction and refitting of the physics bounding-volume tree.
#include "engine/detail/Bvh.h"

#include <limits>

namespace engine::detail {

namespace {
constexpr uint32_t kLeafSize = 1;
// Heuristic splits may be uneven; below this depth every split halves, which keeps the depth
// (and the walk's fixed stack) bounded whatever the scene.
constexpr int kMaxSahDepth = 24;

Bounds Union(const Bounds& a, const Bounds& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

float HalfArea(const Bounds& b) {
  Vec3 e = b.max - b.min;
  return e.x * e.y + e.y * e.z + e.z * e.x;
}
}  // namespace

void Bvh::build(const std::vector<Bounds>& bounds, std::vector<uint32_t> items) {
  nodes_.clear();
  items_ = std::move(items);
  if (items_.empty())
    return;
  std::vector<Vec3> centroids(bounds.size());
  for (uint32_t i : items_)
    centroids[i] = (bounds[i].min + bounds[i].max) * 0.5f;
  nodes_.reserve(2 * items_.size());
  nodes_.push_back({});
  buildNode(bounds, 0, 0, static_cast<uint32_t>(items_.size()), centroids, 0);
}

void Bvh::buildNode(const std::vector<Bounds>& bounds, uint32_t index, uint32_t begin, uint32_t end,
                    std::vector<Vec3>& centroids, int depth) {
  Bounds box = bounds[items_[begin]];
  for (uint32_t k = begin + 1; k < end; ++k)
    box = Union(box, bounds[items_[k]]);
  nodes_[index] = {{box.min.x, box.min.y, box.min.z}, {box.max.x, box.max.y, box.max.z}, begin, end - begin};
  const uint32_t n = end - begin;
  if (n <= kLeafSize)
    return;
  // Surface-area heuristic: on each axis, sweep the items in centroid order and take the split
  // that minimises (area x count) of the two sides. Large items (the board, long walls) end up
  // alone near the root instead of inflating every box below them.
  uint32_t split = n / 2;
  int bestAxis = -1;
  if (depth < kMaxSahDepth) {
    float bestCost = std::numeric_limits<float>::infinity();
    std::vector<uint32_t> order(items_.begin() + begin, items_.begin() + end);
    std::vector<float> rightArea(n);
    for (int axis = 0; axis < 3; ++axis) {
      std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return AxisValue(centroids[a], axis) < AxisValue(centroids[b], axis);
      });
      Bounds r = bounds[order[n - 1]];
      for (uint32_t i = n - 1; i > 0; --i) {
        r = Union(r, bounds[order[i]]);
        rightArea[i] = HalfArea(r);
      }
      Bounds l = bounds[order[0]];
      for (uint32_t i = 1; i < n; ++i) {
        float cost = HalfArea(l) * static_cast<float>(i) + rightArea[i] * static_cast<float>(n - i);
        if (cost < bestCost) {
          bestCost = cost;
          bestAxis = axis;
          split = i;
        }
        l = Union(l, bounds[order[i]]);
      }
    }
  }
  int axis = bestAxis;
  if (axis < 0) {  // too deep for more heuristic splits: halve along the widest centroid spread
    Vec3 clo = centroids[items_[begin]], chi = clo;
    for (uint32_t k = begin; k < end; ++k) {
      Vec3 c = centroids[items_[k]];
      clo = {std::min(clo.x, c.x), std::min(clo.y, c.y), std::min(clo.z, c.z)};
      chi = {std::max(chi.x, c.x), std::max(chi.y, c.y), std::max(chi.z, c.z)};
    }
    Vec3 ext = chi - clo;
    axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    split = n / 2;
  }
  uint32_t mid = begin + split;
  std::nth_element(
      items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
      [&](uint32_t a, uint32_t b) { return AxisValue(centroids[a], axis) < AxisValue(centroids[b], axis); });
  // The two children sit side by side, after their parent.
  uint32_t left = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back({});
  nodes_.push_back({});
  nodes_[index].first = left;
  nodes_[index].count = 0;
  buildNode(bounds, left, begin, mid, centroids, depth + 1);
  buildNode(bounds, left + 1, mid, end, centroids, depth + 1);
}

void Bvh::refit(const std::vector<Bounds>& bounds) {
  // Children always come after their parent, so a backward sweep sees children first.
  for (size_t k = nodes_.size(); k-- > 0;) {
    Node& n = nodes_[k];
    Vec3 lo, hi;
    if (n.count > 0) {
      lo = bounds[items_[n.first]].min;
      hi = bounds[items_[n.first]].max;
      for (uint32_t j = 1; j < n.count; ++j) {
        const Bounds& b = bounds[items_[n.first + j]];
        lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
        hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
      }
    } else {
      const Node& a = nodes_[n.first];
      const Node& b = nodes_[n.first + 1];
      lo = {std::min(a.lo[0], b.lo[0]), std::min(a.lo[1], b.lo[1]), std::min(a.lo[2], b.lo[2])};
      hi = {std::max(a.hi[0], b.hi[0]), std::max(a.hi[1], b.hi[1]), std::max(a.hi[2], b.hi[2])};
    }
    n.lo[0] = lo.x, n.lo[1] = lo.y, n.lo[2] = lo.z;
    n.hi[0] = hi.x, n.hi[1] = hi.y, n.hi[2] = hi.z;
  }
}

}  // namespace engine::detail
