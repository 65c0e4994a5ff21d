// Physics queries of one world. Each registered collider keeps a cached world-space shape that is
// recomputed when its transform's change count or its shape parameters differ from the snapshot.
// Before a query, two process-wide counters (transform moves, shape-parameter assignments) tell
// whether anything can have changed at all; only then are the snapshots swept. Long rays walk a
// bounding-volume tree over the cached bounds and short rays look in a uniform grid; both are
// brought up to date only for the layers a query asks for, so bullets that no ray looks for cost
// the queries nothing. Trigger contacts sweep the bounds sorted along x. Only shapes whose boxes a
// query reaches get the exact test.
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
  int refits = 0;
  bool treeRebuild = true;
  uint32_t treeStaleLayers = 0;  // layers with a collider moved since the tree was last refitted
  std::vector<uint32_t> placed;  // slots placed by the latest sync
  uint32_t nextId = 1;
  std::vector<uint64_t> touching;  // sorted keys of the pairs overlapping at the last beginContacts
  std::vector<uint32_t>
      sweepOrder;  // slots by the low edge of their bounds on sweepAxis, kept between frames
  int sweepAxis = 0;
  std::vector<char> liveBuf;
  std::vector<Contact> contactBuf;
  struct Swept {
    Bounds box;
    uint32_t slot;
    bool trigger;
  };
  std::vector<Swept> sweptBuf;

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

  void place(size_t i) {
    Slot& s = slots[i];
    Watch& w = watch[i];
    w.stamp = w.transform->changeCount();
    uint32_t layers = LayerBit(w.layer);
    w.layer = w.collider->gameObject().layer();
    layers |= LayerBit(w.layer);
    noteChange(layers);
    gridStaleLayers |= layers;
    treeStaleLayers |= layers;
    w.params = detail::ReadParams(*w.collider, w.kind);
    s.shape = detail::MakeWorldShape(w.params, *w.transform);
    bounds[i] = s.shape.valid ? Padded(detail::ShapeBounds(s.shape)) : Bounds{};
  }

  // Brings every cached shape and the tree up to date with the colliders.
  // Snapshots for the quick check, one list per shape kind so the check needs no dispatch.
  struct BoxWatch {
    const BoxCollider* c;
    Vec3 center, size;
  };
  struct SphereWatch {
    const SphereCollider* c;
    Vec3 center;
    float radius;
  };
  struct CapsuleWatch {
    const CapsuleCollider* c;
    Vec3 center;
    float radius, height;
    int direction;
  };
  std::vector<const Transform*> quickTransforms;
  std::vector<uint64_t> quickStamps;
  uint64_t quickAnyChange = 0;  // Transform::AnyChangeCount() when the snapshots were taken
  uint64_t quickEdits = 0;      // ShapeEdits() then
  std::vector<BoxWatch> quickBoxes;
  std::vector<SphereWatch> quickSpheres;
  std::vector<CapsuleWatch> quickCapsules;

  static uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
  static uint32_t Diff(Vec3 a, Vec3 b) {
    return (Bits(a.x) ^ Bits(b.x)) | (Bits(a.y) ^ Bits(b.y)) | (Bits(a.z) ^ Bits(b.z));
  }

  // True when no transform and no shape parameter changed since the snapshots were taken. Runs
  // before every query, so it is a few branch-free sweeps over flat arrays.
  bool unchanged() const {
    if (rebuild)
      return false;  // registrations changed: the snapshots may name colliders that are gone
    uint64_t t = 0;
    if (Transform::AnyChangeCount() != quickAnyChange)  // else no transform at all has moved
      for (size_t i = 0; i < quickTransforms.size(); ++i)
        t |= quickTransforms[i]->changeCount() ^ quickStamps[i];
    if (ShapeEdits() == quickEdits)  // no shape parameter of any collider was assigned
      return t == 0;
    uint32_t p = 0;
    for (const BoxWatch& b : quickBoxes)
      p |= Diff(b.c->center, b.center) | Diff(b.c->size, b.size);
    for (const SphereWatch& b : quickSpheres)
      p |= Diff(b.c->center, b.center) | (Bits(b.c->radius) ^ Bits(b.radius));
    for (const CapsuleWatch& b : quickCapsules)
      p |= Diff(b.c->center, b.center) | (Bits(b.c->radius) ^ Bits(b.radius)) |
           (Bits(b.c->height) ^ Bits(b.height)) | static_cast<uint32_t>(b.c->direction ^ b.direction);
    return t == 0 && p == 0;
  }

  void retakeSnapshots() {
    quickAnyChange = Transform::AnyChangeCount();
    quickEdits = ShapeEdits();
    quickTransforms.clear();
    quickStamps.clear();
    quickBoxes.clear();
    quickSpheres.clear();
    quickCapsules.clear();
    for (const Watch& w : watch) {
      quickTransforms.push_back(w.transform);
      quickStamps.push_back(w.stamp);
      const detail::ShapeParams& p = w.params;
      switch (w.kind) {
        case ColliderShape::Box:
          quickBoxes.push_back({static_cast<const BoxCollider*>(w.collider), p.center, p.size});
          break;
        case ColliderShape::Sphere:
          quickSpheres.push_back({static_cast<const SphereCollider*>(w.collider), p.center, p.radius});
          break;
        case ColliderShape::Capsule:
          quickCapsules.push_back(
              {static_cast<const CapsuleCollider*>(w.collider), p.center, p.radius, p.height, p.direction});
          break;
      }
    }
  }

  void sync() {
    if (unchanged())
      return;
    const bool registrations = rebuild;
    bool paramsChanged = false;
    placed.clear();
    const size_t n = watch.size();
    for (size_t i = 0; i < n; ++i) {
      const Watch& w = watch[i];
      const bool sameParams = detail::SameParams(*w.collider, w.kind, w.params);
      if (w.transform->changeCount() == w.stamp && sameParams)
        continue;
      paramsChanged |= !sameParams;
      bool wasValid = slots[i].shape.valid;
      place(i);
      placed.push_back(static_cast<uint32_t>(i));
      if (slots[i].shape.valid != wasValid)
        rebuild = true;  // the set of shapes in the tree changes
    }
    if (rebuild) {
      gridStaleLayers = ~0u;
      treeRebuild = true;
      rebuild = false;
    }
    if (registrations || paramsChanged) {
      retakeSnapshots();
    } else {
      // Only poses moved: the snapshots of the shape parameters still hold.
      for (uint32_t i : placed)
        quickStamps[i] = watch[i].stamp;
      quickAnyChange = Transform::AnyChangeCount();
      quickEdits = ShapeEdits();
    }
  }

  // The tree, brought up to date first when it lacks registrations, or when a collider of a layer
  // in `mask` moved since the last refit (moves of other layers cannot change what `mask` finds).
  detail::Bvh& freshTree(uint32_t mask) {
    if (treeRebuild || ((treeStaleLayers & mask) && ++refits > kMaxRefits)) {
      tree.build(bounds, validItems());
      treeRebuild = false;
      treeStaleLayers = 0;
      refits = 0;
    } else if (treeStaleLayers & mask) {
      tree.refit(bounds);
      treeStaleLayers = 0;
    }
    return tree;
  }

  std::vector<uint32_t> validItems() const {
    std::vector<uint32_t> items;
    items.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i].shape.valid)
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
  m.rebuild = true;
}

void Physics::remove(Collider* c) {
  Impl& m = *impl_;
  if (!c || c->physicsSlot >= m.slots.size() || m.slots[c->physicsSlot].collider != c)
    return;
  uint32_t slot = c->physicsSlot;
  m.noteChange(LayerBit(m.watch[slot].layer));
  uint32_t last = static_cast<uint32_t>(m.slots.size() - 1);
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
  m.sync();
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
    Vec3 e = o + d * maxDistance;
    Bounds seg{{std::min(o.x, e.x), std::min(o.y, e.y), std::min(o.z, e.z)},
               {std::max(o.x, e.x), std::max(o.y, e.y), std::max(o.z, e.z)}};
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

bool Physics::Exit(Vec3 point, uint32_t layerMask, Vec3 up, float margin, PointExit& out) const {
  out = PointExit{};
  if (!Finite(point) || !Finite(up))
    return false;
  Impl& m = *impl_;
  m.sync();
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
  m.sync();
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
  constexpr char kLive = 1, kTrigger = 2;
  for (size_t i = 0; i < n; ++i) {
    const Collider& c = *m.slots[i].collider;
    if (m.slots[i].shape.valid && c.isActiveAndEnabled() && !c.gameObject().destroyed())
      live[i] = static_cast<char>(kLive | (c.isTrigger ? kTrigger : 0));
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
  if (order.size() != n) {
    order.resize(n);
    for (size_t i = 0; i < n; ++i)
      order[i] = static_cast<uint32_t>(i);
  }
  for (size_t i = 1; i < n; ++i) {
    uint32_t v = order[i];
    float key = Axis(m.bounds[v].min, axis);
    size_t j = i;
    for (; j > 0 && Axis(m.bounds[order[j - 1]].min, axis) > key; --j)
      order[j] = order[j - 1];
    order[j] = v;
  }
  // The live boxes in that order, packed, so the inner loop reads memory in sequence.
  std::vector<Impl::Swept>& swept = m.sweptBuf;
  swept.clear();
  for (uint32_t i : order)
    if (live[i])
      swept.push_back({m.bounds[i], i, (live[i] & kTrigger) != 0});
  std::vector<Impl::Contact>& now = m.contactBuf;
  now.clear();
  const size_t count = swept.size();
  for (size_t oi = 0; oi < count; ++oi) {
    const Impl::Swept& si = swept[oi];
    for (size_t oj = oi + 1; oj < count; ++oj) {
      const Impl::Swept& sj = swept[oj];
      if (Axis(sj.box.min, axis) > Axis(si.box.max, axis))
        break;
      if (!(si.trigger || sj.trigger))
        continue;
      if (sj.box.min.x > si.box.max.x || sj.box.max.x < si.box.min.x || sj.box.min.y > si.box.max.y ||
          sj.box.max.y < si.box.min.y || sj.box.min.z > si.box.max.z || sj.box.max.z < si.box.min.z)
        continue;
      const Impl::Slot& a = m.slots[si.slot];
      const Impl::Slot& b = m.slots[sj.slot];
      if (!detail::ShapesOverlap(a.shape, b.shape))
        continue;
      const Impl::Slot& lo = a.id < b.id ? a : b;
      const Impl::Slot& hi = a.id < b.id ? b : a;
      now.push_back({(uint64_t{lo.id} << 32) | hi.id, lo.collider, hi.collider});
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
