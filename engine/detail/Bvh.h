// A small bounding-volume tree over axis-aligned boxes for the physics queries: built by
// surface-area splits, refitted in place when boxes move, walked near-child-first by rays with a shrinking
// maximum distance. Private to the engine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Collider.h"
#include "engine/Math.h"

namespace engine::detail {

class Bvh {
 public:
  // Builds the tree over the items (indices into `bounds`).
  void build(const std::vector<Bounds>& bounds, std::vector<uint32_t> items);
  // Recomputes every node's box from the items' current bounds; the tree shape stays.
  void refit(const std::vector<Bounds>& bounds);
  bool empty() const { return nodes_.empty(); }

  // Calls leaf(item, maxT) for each item whose box the ray (origin o, unit direction d) enters
  // within maxT; the callback may lower maxT to prune the rest of the walk.
  template <class Leaf>
  void raycast(Vec3 o, Vec3 d, float maxT, Leaf&& leaf) const;
  // Calls f(item) for each item whose box overlaps b.
  template <class F>
  void overlap(const Bounds& b, F&& f) const;

 private:
  struct Node {
    float lo[3], hi[3];
    uint32_t first;  // leaf: first entry in items_; inner: index of the left child (right = left + 1)
    uint32_t count;  // items in a leaf; 0 for an inner node
  };
  struct Ray {
    float o[3], inv[3];
  };
  void buildNode(const std::vector<Bounds>& bounds, uint32_t index, uint32_t begin, uint32_t end,
                 std::vector<Vec3>& centroids, int depth);
  static bool enter(const Node& n, const Ray& r, float maxT, float& tEnter) {
    float t0 = 0, t1 = maxT;
    for (int i = 0; i < 3; ++i) {
      float a = (n.lo[i] - r.o[i]) * r.inv[i];
      float b = (n.hi[i] - r.o[i]) * r.inv[i];
      t0 = std::max(t0, std::min(a, b));
      t1 = std::min(t1, std::max(a, b));
    }
    tEnter = t0;
    return t0 <= t1;
  }

  std::vector<Node> nodes_;
  std::vector<uint32_t> items_;
};

template <class Leaf>
void Bvh::raycast(Vec3 o, Vec3 d, float maxT, Leaf&& leaf) const {
  if (nodes_.empty())
    return;
  // A finite stand-in for 1/0 keeps every slab product finite or infinite, never NaN.
  auto inv = [](float v) {
    constexpr float kBig = 1e30f;
    return std::fabs(v) > 1e-30f ? 1.0f / v : (std::signbit(v) ? -kBig : kBig);
  };
  Ray r{{o.x, o.y, o.z}, {inv(d.x), inv(d.y), inv(d.z)}};
  struct Entry {
    uint32_t node;
    float t;
  };
  Entry stack[64];
  int top = 0;
  float t;
  if (!enter(nodes_[0], r, maxT, t))
    return;
  stack[top++] = {0, t};
  while (top > 0) {
    Entry e = stack[--top];
    if (e.t > maxT)
      continue;
    const Node& n = nodes_[e.node];
    if (n.count > 0) {
      for (uint32_t k = 0; k < n.count; ++k)
        leaf(items_[n.first + k], maxT);
      continue;
    }
    float tl, tr;
    bool hl = enter(nodes_[n.first], r, maxT, tl);
    bool hr = enter(nodes_[n.first + 1], r, maxT, tr);
    if (hl && hr) {
      // Push the far child first so the near one is walked first.
      if (tl <= tr) {
        stack[top++] = {n.first + 1, tr};
        stack[top++] = {n.first, tl};
      } else {
        stack[top++] = {n.first, tl};
        stack[top++] = {n.first + 1, tr};
      }
    } else if (hl) {
      stack[top++] = {n.first, tl};
    } else if (hr) {
      stack[top++] = {n.first + 1, tr};
    }
  }
}

template <class F>
void Bvh::overlap(const Bounds& b, F&& f) const {
  if (nodes_.empty())
    return;
  uint32_t stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& n = nodes_[stack[--top]];
    if (n.lo[0] > b.max.x || n.hi[0] < b.min.x || n.lo[1] > b.max.y || n.hi[1] < b.min.y ||
        n.lo[2] > b.max.z || n.hi[2] < b.min.z)
      continue;
    if (n.count > 0) {
      for (uint32_t k = 0; k < n.count; ++k)
        f(items_[n.first + k]);
      continue;
    }
    stack[top++] = n.first;
    stack[top++] = n.first + 1;
  }
}

}  // namespace engine::detail
