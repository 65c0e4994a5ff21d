// Construction and refitting of the physics bounding-volume tree.
#include "engine/detail/Bvh.h"

namespace engine::detail {

namespace {
constexpr uint32_t kLeafSize = 2;

float Comp(Vec3 v, int i) {
  return i == 0 ? v.x : (i == 1 ? v.y : v.z);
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
  buildNode(bounds, 0, 0, static_cast<uint32_t>(items_.size()), centroids);
}

void Bvh::buildNode(const std::vector<Bounds>& bounds, uint32_t index, uint32_t begin, uint32_t end,
                    std::vector<Vec3>& centroids) {
  Vec3 lo = bounds[items_[begin]].min, hi = bounds[items_[begin]].max;
  Vec3 clo = centroids[items_[begin]], chi = clo;
  for (uint32_t k = begin; k < end; ++k) {
    const Bounds& b = bounds[items_[k]];
    lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
    hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
    Vec3 c = centroids[items_[k]];
    clo = {std::min(clo.x, c.x), std::min(clo.y, c.y), std::min(clo.z, c.z)};
    chi = {std::max(chi.x, c.x), std::max(chi.y, c.y), std::max(chi.z, c.z)};
  }
  nodes_[index] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, begin, end - begin};
  if (end - begin <= kLeafSize)
    return;
  Vec3 ext = chi - clo;
  int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
  uint32_t mid = begin + (end - begin) / 2;
  std::nth_element(
      items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
      [&](uint32_t a, uint32_t b) { return Comp(centroids[a], axis) < Comp(centroids[b], axis); });
  // The two children sit side by side, after their parent.
  uint32_t left = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back({});
  nodes_.push_back({});
  nodes_[index].first = left;
  nodes_[index].count = 0;
  buildNode(bounds, left, begin, mid, centroids);
  buildNode(bounds, left + 1, mid, end, centroids);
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
