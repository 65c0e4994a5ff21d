// Physics queries of one world. Each registered collider keeps a cached world-space shape that is
// recomputed when its transform's change count or its shape parameters differ from the snapshot.
// Before a query, two process-wide counters (transform moves, shape-parameter assignments) tell
// whether anything can have changed at all; only then are the colliders swept. Long rays walk a
// bounding-volume tree over the cached bounds and short rays look in a uniform grid; both are
// brought up to date only for the layers a query asks for, so bullets that no ray looks for cost
// the queries nothing; the tree holds only the layers long rays ask for, so bullets coming and going
// never rebuild it. Trigger contacts sweep the bounds sorted along one axis, class by class (layer,
// contact layers, trigger), skipping class pairs that cannot count. Only shapes whose boxes a
// query reaches get the exact test. A clear box (ClearBox) tells a caller that casts short rays
// along one line, such as a bullet, which of its casts can find nothing until the stamp moves.
#include "engine/Physics.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/detail/Bvh.h"
#include "engine/detail/Grid.h"
#include "engine/detail/ShapeMath.h"

namespace engine {

namespace {

// Refits let the tree's boxes grow loose as things move; rebuild after this many in a row.
constexpr int kMaxRefits = 32;
// Rays up to this long (and no longer than a grid cell) gather candidates from the grid instead of
// walking the tree in order.
constexpr float kShortRay = 1.0f;

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool LayerInMask(int layer, uint32_t mask) {
  return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

float Axis(const Vec3& v, int axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The mask bit of a layer; a layer no mask can name counts as every layer.
uint32_t LayerBit(int layer) {
  return layer >= 0 && layer < 32 ? 1u << layer : ~0u;
}

// Walks over colliders read each one's object through a pointer: the one this many places ahead
// is asked for early, so the walk does not wait on memory at every step.
constexpr size_t kAhead = 8;
inline void Prefetch(const void* p) {
  __builtin_prefetch(p);
}

// The box of the stretch from o along the unit direction d to length `length`.
Bounds SegmentBounds(Vec3 o, Vec3 d, float length) {
  const Vec3 e = o + d * length;
  return {{std::min(o.x, e.x), std::min(o.y, e.y), std::min(o.z, e.z)},
          {std::max(o.x, e.x), std::max(o.y, e.y), std::max(o.z, e.z)}};
}

Bounds Widened(const Bounds& b, float margin) {
  const Vec3 m{margin, margin, margin};
  return {b.min - m, b.max + m};
}

// Boxes that share a point (touching faces count), as the grid's tests read them.
bool Touch(const Bounds& a, const Bounds& b) {
  return !((a.min.x > b.max.x) | (a.max.x < b.min.x) | (a.min.y > b.max.y) | (a.max.y < b.min.y) |
           (a.min.z > b.max.z) | (a.max.z < b.min.z));
}

// Widens the bounds a little so rounding in the tree's slab test never drops a shape it touches.
Bounds Padded(Bounds b) {
  float m = std::max({std::fabs(b.min.x), std::fabs(b.min.y), std::fabs(b.min.z), std::fabs(b.max.x),
                      std::fabs(b.max.y), std::fabs(b.max.z)});
  float pad = 1e-4f + 1e-6f * m;
  Vec3 p{pad, pad, pad};
  return {b.min - p, b.max + p};
}

}  // namespace

Transform* RaycastHit::transform() const {
  return collider ? &collider->transform() : nullptr;
}

struct Physics::Impl {
  struct Slot {
    Collider* collider = nullptr;
    uint32_t id = 0;  // registration order; never reused, so pair keys never alias
    detail::WorldShape shape;
  };
  // What a shape was last placed from; every query compares it with the live collider.
  struct Watch {
    const Transform* transform = nullptr;
    const Collider* collider = nullptr;
    uint64_t stamp = 0;
    int layer = 0;  // the object's layer when the shape was placed
    ColliderShape kind = ColliderShape::Box;
    detail::ShapeParams params;
  };
  struct Contact {
    uint64_t key;
    Collider* a;
    Collider* b;
  };

  // Parallel arrays, one entry per registered collider.
  std::vector<Slot> slots;
  std::vector<Watch> watch;
  std::vector<Bounds> bounds;  // padded world bounds
  detail::Bvh tree;
  detail::Grid grid;  // for short rays
  // Layers with a collider placed since the grid was built. A query whose mask names none of them
  // can use the grid as it is: the stale entries are of layers the query skips anyway.
  uint32_t gridStaleLayers = ~0u;
  uint32_t gridMask = 0;  // layers the grid holds
  bool rebuild = true;
  // Layers of the colliders added or removed (or moved to another slot by a removal) since the
  // last sync: only the tree and grid that hold one of them must be built again.
  uint32_t registeredLayers = ~0u;
  int refits = 0;
  bool treeRebuild = true;
  // Layers the tree holds: those long rays have asked for so far. Bullets, which no long ray
  // looks for, stay out, so their coming and going never rebuilds it.
  uint32_t treeMask = 0;
  uint32_t treeStaleLayers = 0;  // layers with a collider moved since the tree was last refitted
  uint32_t nextId = 1;
  std::vector<uint64_t> touching;  // sorted keys of the pairs overlapping at the last beginContacts
  std::vector<uint32_t>
      sweepOrder;  // slots by the low edge of their bounds on sweepAxis, kept between frames
  int sweepAxis = 0;
  std::vector<char> liveBuf;
  std::vector<std::pair<uint32_t, uint32_t>> layersBuf;
  std::vector<uint32_t> clearBuf;  // scratch of ClearBox
  std::vector<Contact> contactBuf;
  struct Swept {
    Bounds box;
    uint32_t slot;
    bool trigger;
    uint32_t layer;     // LayerBit of the object's layer
    uint32_t contacts;  // the collider's contactLayers
  };
  std::vector<Swept> sweptBuf;
  struct SweptClass {
    uint32_t layer;
    uint32_t contacts;
    bool trigger;
    std::vector<Swept> members;
  };
  std::vector<SweptClass> classBuf;

  // Changes per layer (changeStamp); index 32 counts colliders on layers no mask can name.
  uint64_t layerChanges[33] = {};
  void noteChange(uint32_t layers) {
    if (layers == ~0u) {
      ++layerChanges[32];
      return;
    }
    for (uint32_t bits = layers; bits; bits &= bits - 1)
      ++layerChanges[std::countr_zero(bits)];
  }

  // Places slot i's shape from its collider's pose; `readParams` false keeps the parameters of
  // the last placement (none was assigned since).
  void place(size_t i, bool readParams = true) {
    Slot& s = slots[i];
    Watch& w = watch[i];
    w.stamp = w.transform->changeCount();
    const uint32_t before = LayerBit(w.layer);
    uint32_t layers = before;
    w.layer = w.transform->gameObject().layer();
    layers |= LayerBit(w.layer);
    if (((before & treeMask) != 0) != ((LayerBit(w.layer) & treeMask) != 0))
      treeRebuild = true;  // into or out of the tree's layers
    noteChange(layers);
    gridStaleLayers |= layers;
    treeStaleLayers |= layers;
    if (readParams)
      w.params = detail::ReadParams(*w.collider, w.kind);
    s.shape = detail::MakeWorldShape(w.params, *w.transform);
    bounds[i] = s.shape.valid ? Padded(detail::ShapeBounds(s.shape)) : Bounds{};
  }

  // Process-wide counts when the shapes were last brought up to date: while they stand still, no
  // transform moved, no shape parameter was assigned and no object changed layer anywhere, so
  // nothing can differ.
  uint64_t quickAnyChange = 0;  // Transform::AnyChangeCount()
  uint64_t quickEdits = 0;      // ShapeEdits()
  uint64_t quickLayers = 0;     // GameObject::LayerEdits()
  // Layers whose shapes were brought up to date at those counts: a query of these layers alone
  // finds its shapes current without looking (the bullets that moved since wait for a query of
  // theirs).
  uint32_t freshLayers = 0;

  // Brings the cached shapes of the layers in `mask` up to date with the colliders: one pass over
  // their change counts (and, after any shape parameter was assigned, over the parameters),
  // placing what differs. A collider added or removed, a parameter assigned or a layer changed
  // brings every layer up to date (a shape may have moved into the mask).
  void sync(uint32_t mask = ~0u) {
    const bool edits = ShapeEdits() != quickEdits;
    if (rebuild || edits || GameObject::LayerEdits() != quickLayers) {
      freshLayers = 0;
      mask = ~0u;
    } else if (Transform::AnyChangeCount() != quickAnyChange) {
      freshLayers = 0;
    }
    const uint32_t stale = mask & ~freshLayers;
    if (stale == 0)
      return;
    // With no shape parameter assigned since the last sync, only poses can differ.
    const bool checkParams = rebuild || edits;
    const size_t n = watch.size();
    for (size_t i = 0; i < n; ++i) {
      const Watch& w = watch[i];
      if (i + kAhead < n)
        Prefetch(watch[i + kAhead].transform);
      if ((LayerBit(w.layer) & stale) == 0)
        continue;
      const bool sameParams = !checkParams || detail::SameParams(*w.collider, w.kind, w.params);
      if (w.transform->changeCount() == w.stamp && sameParams)
        continue;
      bool wasValid = slots[i].shape.valid;
      place(i, checkParams);
      if (slots[i].shape.valid != wasValid) {
        rebuild = true;  // the set of shapes in the tree and grid changes
        registeredLayers |= LayerBit(w.layer);
      }
    }
    if (rebuild) {
      // Slots of the grid's or tree's layers were renumbered: that one is built again before its
      // next use, whatever the query asks for (a stale slot number may lie past the end).
      if (registeredLayers & gridMask)
        gridStaleLayers = ~0u;
      if (registeredLayers & treeMask)
        treeRebuild = true;
      registeredLayers = 0;
      rebuild = false;
    }
    freshLayers |= stale;
    quickAnyChange = Transform::AnyChangeCount();
    quickEdits = ShapeEdits();
    quickLayers = GameObject::LayerEdits();
  }

  // The tree, brought up to date first when it lacks registrations, or when a collider of a layer
  // in `mask` moved since the last refit (moves of other layers cannot change what `mask` finds).
  detail::Bvh& freshTree(uint32_t mask) {
    if ((mask & ~treeMask) != 0) {
      treeMask |= mask;
      treeRebuild = true;
    }
    if (treeRebuild || ((treeStaleLayers & mask) && ++refits > kMaxRefits)) {
      tree.build(bounds, treeItems());
      treeRebuild = false;
      treeStaleLayers = 0;
      refits = 0;
    } else if (treeStaleLayers & mask) {
      tree.refit(bounds);
      treeStaleLayers = 0;
    }
    return tree;
  }

  std::vector<uint32_t> treeItems() const {
    std::vector<uint32_t> items;
    items.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i].shape.valid && (LayerBit(watch[i].layer) & treeMask))
        items.push_back(static_cast<uint32_t>(i));
    return items;
  }

  // The grid over the layers queries have asked for so far (so bullets that no short query looks
  // for neither crowd it nor shrink its cells), rebuilt first when a query asks for a layer it
  // lacks or a collider of a layer in `mask` was placed since the last build.
  detail::Grid& freshGrid(uint32_t mask) {
    if ((mask & ~gridMask) || (gridStaleLayers & mask)) {
      gridMask |= mask;
      std::vector<uint32_t> items;
      items.reserve(slots.size());
      for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].shape.valid && (LayerBit(watch[i].layer) & gridMask))
          items.push_back(static_cast<uint32_t>(i));
      grid.build(bounds, items);
      gridStaleLayers = 0;
    }
    return grid;
  }
};

Physics::Physics() : impl_(std::make_unique<Impl>()) {}

Physics::~Physics() {
  for (auto& s : impl_->slots)
    s.collider->physicsSlot = UINT32_MAX;
}

Vec3 Physics::Reflect(Vec3 d, Vec3 n) {
  return engine::Reflect(d, n);
}

void Physics::add(Collider* c) {
  if (!c || c->physicsSlot != UINT32_MAX)
    return;
  Impl& m = *impl_;
  c->physicsSlot = static_cast<uint32_t>(m.slots.size());
  m.slots.push_back({c, m.nextId++, {}});
  m.watch.push_back({&c->transform(), c, 0, c->gameObject().layer(), c->shape(), {}});
  m.bounds.push_back({});
  m.place(m.slots.size() - 1);
  m.registeredLayers |= LayerBit(m.watch.back().layer);
  m.rebuild = true;
}

void Physics::remove(Collider* c) {
  Impl& m = *impl_;
  if (!c || c->physicsSlot >= m.slots.size() || m.slots[c->physicsSlot].collider != c)
    return;
  uint32_t slot = c->physicsSlot;
  m.noteChange(LayerBit(m.watch[slot].layer));
  uint32_t last = static_cast<uint32_t>(m.slots.size() - 1);
  // The removed collider's slot and the last one (which moves into it) change in the tree and grid.
  m.registeredLayers |= LayerBit(m.watch[slot].layer) | LayerBit(m.watch[last].layer);
  if (slot != last) {
    m.slots[slot] = m.slots[last];
    m.watch[slot] = m.watch[last];
    m.bounds[slot] = m.bounds[last];
    m.slots[slot].collider->physicsSlot = slot;
  }
  m.slots.pop_back();
  m.watch.pop_back();
  m.bounds.pop_back();
  c->physicsSlot = UINT32_MAX;
  m.rebuild = true;
}

size_t Physics::colliderCount() const {
  return impl_->slots.size();
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask) const {
  hit = RaycastHit{};
  if (!Finite(ray.origin) || !Finite(ray.direction) || std::isnan(maxDistance) || !(maxDistance > 0))
    return false;
  Vec3 d = ray.direction.normalized();
  if (d.sqrLength() == 0)
    return false;
  Vec3 o = ray.origin;
  Impl& m = *impl_;
  m.sync(layerMask);
  bool found = false;
  Vec3 bestNormal{};
  Collider* best = nullptr;
  float bestT = maxDistance;
  auto test = [&](uint32_t i, float& maxT) {
    const Impl::Slot& s = m.slots[i];
    if (!LayerInMask(s.collider->gameObject().layer(), layerMask))
      return;
    float t;
    Vec3 n;
    if (!detail::ShapeRaycast(s.shape, o, d, maxT, t, n) || (found && !(t < maxT)))
      return;
    if (!s.collider->isActiveAndEnabled())
      return;
    found = true;
    maxT = bestT = t;
    bestNormal = n;
    best = s.collider;
  };
  if (maxDistance <= kShortRay && maxDistance <= m.freshGrid(layerMask).cellSize()) {
    // A short ray touches a cell or two: gather what its own bounds overlap there.
    const Bounds seg = SegmentBounds(o, d, maxDistance);
    float maxT = maxDistance;
    m.grid.overlap(seg, m.bounds, [&](uint32_t i) { test(i, maxT); });
  } else {
    m.freshTree(layerMask).raycast(o, d, maxDistance, test);
  }
  if (!found)
    return false;
  hit.point = o + d * bestT;
  hit.normal = bestNormal;
  hit.distance = bestT;
  hit.collider = best;
  return true;
}

Bounds Physics::RayBounds(const Ray& ray, float maxDistance) {
  return SegmentBounds(ray.origin, ray.direction.normalized(), maxDistance);
}

bool Physics::RayInside(const Ray& ray, float maxDistance, const Bounds& box) {
  auto inside = [&box](const Bounds& b) {
    return b.min.x >= box.min.x && b.min.y >= box.min.y && b.min.z >= box.min.z && b.max.x <= box.max.x &&
           b.max.y <= box.max.y && b.max.z <= box.max.z;
  };
  const Vec3 o = ray.origin;
  const float len2 = ray.direction.sqrLength();
  if (!(len2 > 0.98f && len2 < 1.02f) || !(maxDistance >= 0) || !std::isfinite(maxDistance))
    return inside(RayBounds(ray, maxDistance));
  // Normalising scales the direction by a factor within |1 - len2| of 1: the far end of the
  // stretch moves by at most that share of its length, and both ends carry a few units of
  // rounding of their size.
  const float size = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z)}) + maxDistance;
  const float slack = maxDistance * (1.01f * std::fabs(1 - len2) + 1e-6f) + 4e-6f * size + 1e-30f;
  return inside(Widened(SegmentBounds(o, ray.direction, maxDistance), slack));
}

bool Physics::ClearBox(const Ray& ray, float maxDistance, float margin, uint32_t layerMask,
                       Bounds& box) const {
  box = Bounds{};
  if (!Finite(ray.origin) || !Finite(ray.direction) || !std::isfinite(maxDistance) || !(maxDistance > 0) ||
      !std::isfinite(margin) || !(margin >= 0))
    return false;
  const Vec3 d = ray.direction.normalized();
  if (d.sqrLength() == 0)
    return false;
  const Vec3 o = ray.origin;
  Impl& m = *impl_;
  m.sync(layerMask);
  // The colliders of the mask that the widened box of the whole stretch meets; each stops the
  // box at the length where, on every axis, the growing box has reached it.
  std::vector<uint32_t>& near = m.clearBuf;
  near.clear();
  float length = maxDistance;
  m.freshGrid(layerMask).overlap(
      Widened(SegmentBounds(o, d, maxDistance), margin), m.bounds, [&](uint32_t i) {
        if (!LayerInMask(m.watch[i].layer, layerMask))
          return;
        near.push_back(i);
        const Bounds& b = m.bounds[i];
        float reached = 0;
        for (int a = 0; a < 3; ++a) {
          const float lo = Axis(o, a) - margin, hi = Axis(o, a) + margin, da = Axis(d, a);
          if (Axis(b.min, a) > hi)
            reached = std::max(reached, da > 0 ? (Axis(b.min, a) - hi) / da : kInfinity);
          else if (Axis(b.max, a) < lo)
            reached = std::max(reached, da < 0 ? (lo - Axis(b.max, a)) / -da : kInfinity);
        }
        length = std::min(length, reached);
      });
  // Stop a little short of where the first one is met, and check the box against them all with the
  // same test the queries use, so rounding can never let one in.
  length -= 1e-4f + 1e-5f * length;
  if (!(length > 0))
    return false;
  const Bounds clear = Widened(SegmentBounds(o, d, length), margin);
  for (uint32_t i : near)
    if (Touch(clear, m.bounds[i]))
      return false;
  box = clear;
  return true;
}

bool Physics::Exit(Vec3 point, uint32_t layerMask, Vec3 up, float margin, PointExit& out) const {
  out = PointExit{};
  if (!Finite(point) || !Finite(up))
    return false;
  Impl& m = *impl_;
  m.sync(layerMask);
  bool found = false;
  m.freshGrid(layerMask).overlap(Bounds{point, point}, m.bounds, [&](uint32_t i) {
    const Impl::Slot& s = m.slots[i];
    if (!LayerInMask(s.collider->gameObject().layer(), layerMask) || !s.collider->isActiveAndEnabled())
      return;
    float depth = 0;
    Vec3 normal;
    if (!detail::ShapeExit(s.shape, point, up, depth, normal) || (found && !(depth < out.depth)))
      return;
    found = true;
    out.collider = s.collider;
    out.normal = normal;
    out.depth = depth;
  });
  if (found)
    out.point = point + out.normal * (out.depth + margin);
  return found;
}

uint64_t Physics::changeStamp(uint32_t layerMask) const {
  Impl& m = *impl_;
  m.sync(layerMask);
  uint64_t n = m.layerChanges[32];
  for (uint32_t bits = layerMask; bits; bits &= bits - 1)
    n += m.layerChanges[std::countr_zero(bits)];
  return n;
}

std::vector<std::pair<Collider*, Collider*>> Physics::beginContacts() {
  Impl& m = *impl_;
  m.sync();
  const size_t n = m.slots.size();
  std::vector<char>& live = m.liveBuf;
  live.assign(n, 0);
  // Each live collider's layer bit and contact layers, read while its memory is at hand.
  std::vector<std::pair<uint32_t, uint32_t>>& layers = m.layersBuf;
  layers.resize(n);
  constexpr char kLive = 1, kTrigger = 2;
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n)
      Prefetch(m.slots[i + kAhead].collider);
    if (i + kAhead / 2 < n) {
      const GameObject& o = m.slots[i + kAhead / 2].collider->gameObject();
      Prefetch(&o);
      Prefetch(&o.transform());
    }
    const Collider& c = *m.slots[i].collider;
    if (m.slots[i].shape.valid && c.isActiveAndEnabled() && !c.gameObject().destroyed()) {
      live[i] = static_cast<char>(kLive | (c.isTrigger ? kTrigger : 0));
      layers[i] = {LayerBit(c.gameObject().layer()), c.contactLayers};
    }
  }
  // Sweep and prune along the axis on which the boxes overlap least (the sum of their lengths over
  // the span they cover; with a margin, so the axis does not flip back and forth). The order of
  // the last frame is nearly right, so an insertion sort restores it in about one pass; then each
  // box meets only the boxes that start within its span.
  {
    float lo[3] = {kInfinity, kInfinity, kInfinity}, hi[3] = {-kInfinity, -kInfinity, -kInfinity};
    float sum[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
      if (!live[i])
        continue;
      const Bounds& b = m.bounds[i];
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], Axis(b.min, a));
        hi[a] = std::max(hi[a], Axis(b.max, a));
        sum[a] += Axis(b.max, a) - Axis(b.min, a);
      }
    }
    float density[3];
    for (int a = 0; a < 3; ++a)
      density[a] = hi[a] > lo[a] ? sum[a] / (hi[a] - lo[a]) : kInfinity;
    int best = m.sweepAxis;
    for (int a = 0; a < 3; ++a)
      if (density[a] < 0.8f * density[best])
        best = a;
    m.sweepAxis = best;
  }
  const int axis = m.sweepAxis;
  std::vector<uint32_t>& order = m.sweepOrder;
  auto byLowEdge = [&](uint32_t x, uint32_t y) {
    return Axis(m.bounds[x].min, axis) < Axis(m.bounds[y].min, axis);
  };
  bool sorted = false;
  if (order.size() != n) {
    // Colliders came or went: the slots still there keep their places (a removal moved one slot
    // number, which the insertion sort puts right), new ones go at the end.
    std::erase_if(order, [n](uint32_t i) { return i >= n; });
    for (size_t i = order.size(); i < n; ++i)
      order.push_back(static_cast<uint32_t>(i));
  }
  // Nearly sorted already: an insertion sort, unless it turns out to need many moves.
  size_t moves = 0;
  for (size_t i = 1; i < n && !sorted; ++i) {
    uint32_t v = order[i];
    float key = Axis(m.bounds[v].min, axis);
    size_t j = i;
    for (; j > 0 && Axis(m.bounds[order[j - 1]].min, axis) > key; --j)
      order[j] = order[j - 1];
    order[j] = v;
    moves += i - j;
    if (moves > 8 * n) {
      std::sort(order.begin(), order.end(), byLowEdge);
      sorted = true;
    }
  }
  // The live boxes in that order, packed, so the inner loop reads memory in sequence.
  std::vector<Impl::Swept>& swept = m.sweptBuf;
  swept.clear();
  for (uint32_t i : order)
    if (live[i])
      swept.push_back({m.bounds[i], i, (live[i] & kTrigger) != 0, layers[i].first, layers[i].second});
  std::vector<Impl::Contact>& now = m.contactBuf;
  now.clear();
  auto tryPair = [&](const Impl::Swept& si, const Impl::Swept& sj) {
    if (sj.box.min.x > si.box.max.x || sj.box.max.x < si.box.min.x || sj.box.min.y > si.box.max.y ||
        sj.box.max.y < si.box.min.y || sj.box.min.z > si.box.max.z || sj.box.max.z < si.box.min.z)
      return;
    const Impl::Slot& a = m.slots[si.slot];
    const Impl::Slot& b = m.slots[sj.slot];
    if (!detail::ShapesOverlap(a.shape, b.shape))
      return;
    const Impl::Slot& lo = a.id < b.id ? a : b;
    const Impl::Slot& hi = a.id < b.id ? b : a;
    now.push_back({(uint64_t{lo.id} << 32) | hi.id, lo.collider, hi.collider});
  };
  // The boxes fall into a few classes (layer, contact layers, trigger or not); two classes meet
  // only when a pair of them could count (a trigger among them, each side's contact layers naming
  // the other's layer), so a crowd of bullets, which pair with enemies alone, is never swept
  // against itself. Each class keeps the sweep order.
  std::vector<Impl::SweptClass>& classes = m.classBuf;
  for (Impl::SweptClass& c : classes)
    c.members.clear();
  for (const Impl::Swept& e : swept) {
    auto it = std::find_if(classes.begin(), classes.end(), [&](const Impl::SweptClass& c) {
      return c.layer == e.layer && c.contacts == e.contacts && c.trigger == e.trigger;
    });
    if (it == classes.end()) {
      classes.push_back({e.layer, e.contacts, e.trigger, {}});
      it = classes.end() - 1;
    }
    it->members.push_back(e);
  }
  std::erase_if(classes, [](const Impl::SweptClass& c) { return c.members.empty(); });
  auto lowEdge = [axis](const Impl::Swept& e) { return Axis(e.box.min, axis); };
  auto highEdge = [axis](const Impl::Swept& e) { return Axis(e.box.max, axis); };
  for (size_t p = 0; p < classes.size(); ++p)
    for (size_t q = p; q < classes.size(); ++q) {
      const Impl::SweptClass& cp = classes[p];
      const Impl::SweptClass& cq = classes[q];
      if (!(cp.trigger || cq.trigger) || !(cp.contacts & cq.layer) || !(cq.contacts & cp.layer))
        continue;
      const std::vector<Impl::Swept>& A = cp.members;
      const std::vector<Impl::Swept>& B = cq.members;
      if (p == q) {
        for (size_t i = 0; i < A.size(); ++i)
          for (size_t j = i + 1; j < A.size() && lowEdge(A[j]) <= highEdge(A[i]); ++j)
            tryPair(A[i], A[j]);
        continue;
      }
      // Two lists in sweep order: each pair is met once, from the box whose low edge comes first
      // (ties from A's side).
      size_t jb = 0;
      for (const Impl::Swept& a : A) {
        while (jb < B.size() && lowEdge(B[jb]) < lowEdge(a))
          ++jb;
        for (size_t k = jb; k < B.size() && lowEdge(B[k]) <= highEdge(a); ++k)
          tryPair(a, B[k]);
      }
      size_t ja = 0;
      for (const Impl::Swept& b : B) {
        while (ja < A.size() && lowEdge(A[ja]) <= lowEdge(b))
          ++ja;
        for (size_t k = ja; k < A.size() && lowEdge(A[k]) <= highEdge(b); ++k)
          tryPair(A[k], b);
      }
    }
  std::sort(now.begin(), now.end(),
            [](const Impl::Contact& x, const Impl::Contact& y) { return x.key < y.key; });
  std::vector<std::pair<Collider*, Collider*>> begun;
  std::vector<uint64_t> keys;
  keys.reserve(now.size());
  for (const Impl::Contact& c : now) {
    keys.push_back(c.key);
    if (!std::binary_search(m.touching.begin(), m.touching.end(), c.key))
      begun.emplace_back(c.a, c.b);
  }
  m.touching = std::move(keys);
  return begun;
}

}  // namespace engine
