// Physics by layer: contact layers (which trigger pairs count at all), the tree and grid kept to
// the layers queries ask for while colliders of other layers come and go, the way out of a
// collider that holds a point, and the change stamp per layer mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Checks that physics queries and contacts honour layers, mostly by comparing them with slow loops
// over every collider. Helpers build named shapes on a chosen layer, and contact pairs are
// compared as sets of names, so reporting order plays no part. The random tests draw from a fixed
// seed, alter the world, step a frame where objects were destroyed, and only then compare. Smaller
// tests cover leaving a collider from within and the per-mask change stamp.
SphereCollider* LayerSphere(World& w, const std::string& name, Vec3 at, float radius, int layer = 0) {
  GameObject* o = w.CreateObject(name);
  o->setLayer(layer);
  o->transform().setPosition(at);
  auto* s = o->AddComponent<SphereCollider>();
  s->radius = radius;
  return s;
}

BoxCollider* LayerBox(World& w, const std::string& name, Vec3 at, Vec3 size, int layer = 0, float yaw = 0) {
  GameObject* o = w.CreateObject(name);
  o->setLayer(layer);
  o->transform().setPositionAndRotation(at, Quat::Euler(0, yaw, 0));
  auto* b = o->AddComponent<BoxCollider>();
  b->size = size;
  return b;
}

using Pair = std::pair<std::string, std::string>;

// Puts the smaller name first, so a pair compares equal whichever collider physics lists first.
Pair Named(const Collider* a, const Collider* b) {
  std::string x = a->gameObject().name(), y = b->gameObject().name();
  return x < y ? Pair{x, y} : Pair{y, x};
}

std::set<Pair> Begun(World& w) {
  std::set<Pair> out;
  for (auto [a, b] : w.physics().beginContacts())
    out.insert(Named(a, b));
  return out;
}

// Each contacts value is a bit mask in which bit n admits layer n, so 1u << 8 admits layer 8 alone
// and ~0u admits all of them.
struct ContactLayerCase {
  const char* name;
  int layerA;
  uint32_t contactsA;
  int layerB;
  uint32_t contactsB;
  bool contact;
};
void PrintTo(const ContactLayerCase& c, std::ostream* os) {
  *os << c.name;
}

class ContactLayers : public ::testing::TestWithParam<ContactLayerCase> {};

// The spheres stand 0.3 apart with radii of 0.5 and one is a trigger, so they overlap in every
// case and only the masks decide.
TEST_P(ContactLayers, APairCountsOnlyWhenEachSideNamesTheOthersLayer) {
  const ContactLayerCase& c = GetParam();
  World w;
  SphereCollider* a = LayerSphere(w, "a", {}, 0.5f, c.layerA);
  a->isTrigger = true;
  a->contactLayers = c.contactsA;
  SphereCollider* b = LayerSphere(w, "b", {0.3f, 0, 0}, 0.5f, c.layerB);
  b->contactLayers = c.contactsB;
  const std::set<Pair> begun = Begun(w);
  EXPECT_EQ(begun.count({"a", "b"}), c.contact ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ContactLayers,
    ::testing::Values(ContactLayerCase{"every layer by default", 2, ~0u, 0, ~0u, true},
                      ContactLayerCase{"a bullet that names the enemy layer", 2, 1u << 8, 8, ~0u, true},
                      ContactLayerCase{"a bullet and a wall it does not name", 2, 1u << 8, 0, ~0u, false},
                      ContactLayerCase{"two bullets that name only enemies", 2, 1u << 8, 2, 1u << 8, false},
                      ContactLayerCase{"the other side does not name this one", 2, ~0u, 0, 1u << 5, false}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in the name of a parameterised test, so they become
      // underscores.
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

// Many overlapping spheres in a few classes (layer, contact layers, trigger or not): the pairs
// begun are exactly those a check of every pair finds.
TEST(PhysicsContactClasses, TheSweepFindsWhatEveryPairCheckedByHandFinds) {
  // The seed is fixed, so a failing scene comes back on the next run.
  std::mt19937 rng(20261225);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  struct Kind {
    int layer;
    uint32_t contacts;
    bool trigger;
  };
  // The mix lets each rule reject some pairs: the two solid kinds cannot contact each other, and
  // the first kind names only layer 8, so it refuses the layer 5 trigger even though that one
  // accepts every layer.
  const Kind kinds[] = {{2, 1u << 8, true}, {8, ~0u, false}, {0, ~0u, false}, {5, ~0u, true}, {2, ~0u, true}};
  for (int scene = 0; scene < 6; ++scene) {
    SCOPED_TRACE(scene);
    World w;
    std::vector<SphereCollider*> all;
    for (int i = 0; i < 120; ++i) {
      const Kind& k = kinds[rng() % std::size(kinds)];
      SphereCollider* s = LayerSphere(w, "s" + std::to_string(i), {uniform(-4, 4), 0, uniform(-4, 4)},
                                      uniform(0.1f, 0.6f), k.layer);
      s->isTrigger = k.trigger;
      s->contactLayers = k.contacts;
      all.push_back(s);
    }
    std::set<Pair> expected;
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        const SphereCollider& a = *all[i];
        const SphereCollider& b = *all[j];
        const uint32_t la = 1u << a.gameObject().layer(), lb = 1u << b.gameObject().layer();
        // A pair needs a trigger on at least one side and consent on both: each mask must hold the
        // bit of the other collider's layer.
        if (!(a.isTrigger || b.isTrigger) || !(a.contactLayers & lb) || !(b.contactLayers & la))
          continue;
        // Spheres that just touch count as overlapping.
        if ((a.transform().position() - b.transform().position()).length() <= a.radius + b.radius)
          expected.insert(Named(&a, &b));
      }
    // Two empty sets would also be equal, so this makes sure that the comparison below has pairs
    // to compare.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Begun(w), expected);
  }
}

// The closest hit of `ray` by checking every collider of `mask`.
float ClosestByHand(const std::vector<Collider*>& colliders, const Ray& ray, float maxDistance,
                    uint32_t mask) {
  // A negative value stands for no hit; the caller turns it into the expected answer with want >=
  // 0.
  float best = -1;
  for (const Collider* c : colliders) {
    if (!(mask & (1u << c->gameObject().layer())))
      continue;
    float t;
    Vec3 n;
    // The distance is read only after RaycastShape has returned true, and a later collider
    // replaces the best only when it is strictly nearer.
    if (c->RaycastShape(ray, maxDistance, t, n) && (best < 0 || t < best))
      best = t;
  }
  return best;
}

// Walls on layer 0 that long and short rays look for, and a crowd on layer 2 that comes and goes
// (removals renumber the physics' slots): every ray still finds what a check of every collider
// finds, for masks with and without the crowd.
TEST(PhysicsLayerChurn, RaysFindTheSameAsACheckOfEveryColliderWhileAnotherLayerComesAndGoes) {
  std::mt19937 rng(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  World w;
  // Mirrors the colliders in the world. The reference loop walks this list, so it must lose an
  // entry whenever the world loses an object.
  std::vector<Collider*> live;
  int made = 0;
  auto add = [&](int layer) {
    const std::string name = "c" + std::to_string(made++);
    // The cast gives both branches of the conditional one type, since a box pointer and a sphere
    // pointer have no conversion to each other.
    Collider* c =
        layer == 0
            ? static_cast<Collider*>(LayerBox(w, name, {uniform(-5, 5), 0, uniform(-5, 5)},
                                              {uniform(0.2f, 2), 1, uniform(0.2f, 2)}, 0, uniform(0, 90)))
            : LayerSphere(w, name, {uniform(-5, 5), 0, uniform(-5, 5)}, uniform(0.1f, 0.4f), 2);
    live.push_back(c);
  };
  for (int i = 0; i < 20; ++i)
    add(0);
  for (int i = 0; i < 60; ++i)
    add(2);
  w.Step(0.02f);
  const uint32_t masks[] = {1u << 0, 1u << 2, (1u << 0) | (1u << 2)};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Some of either layer go, from anywhere in the list; new ones come.
    for (int k = 0; k < 6 && !live.empty(); ++k) {
      const size_t at = rng() % live.size();
      // The object is looked up through the list, so this must come before the erase. It leaves
      // the physics only when the frame ends, which is why the rays are cast after the Step below.
      w.Destroy(&live[at]->gameObject());
      live.erase(live.begin() + static_cast<long>(at));
    }
    // Six colliders go and five come in each round, so the count falls from 80 to 40 over the 40
    // rounds. About one newcomer in four is a wall.
    for (int k = 0; k < 5; ++k)
      add(rng() % 4 == 0 ? 0 : 2);
    if (round % 3 == 0)  // and a wall moves
      for (Collider* c : live)
        if (c->gameObject().layer() == 0) {
          c->transform().setPosition({uniform(-5, 5), 0, uniform(-5, 5)});
          break;
        }
    w.Step(0.02f);
    for (int r = 0; r < 20; ++r) {
      const Vec3 origin{uniform(-6, 6), 0, uniform(-6, 6)};
      const float yaw = uniform(0, 360);
      const Ray ray{origin, Quat::Euler(0, yaw, 0) * Vec3{0, 0, 1}};
      const float maxDistance = r % 2 ? uniform(0.05f, 0.9f) : uniform(2, 14);  // grid and tree
      for (uint32_t mask : masks) {
        RaycastHit hit;
        const bool got = w.physics().Raycast(ray, hit, maxDistance, mask);
        const float want = ClosestByHand(live, ray, maxDistance, mask);
        // Stops at the first disagreement, with the round, mask and ray in the message.
        ASSERT_EQ(got, want >= 0) << "mask " << mask << " ray " << r;
        if (got) {
          EXPECT_NEAR(hit.distance, want, 1e-4f);
        }
      }
    }
  }
}

TEST(PhysicsExit, APointInsideLeavesThroughTheNearestFaceSquareToUp) {
  World w;
  // Its faces are at x = -1 and 1 and z = -2 and 2, so a point at x = 0.7 leaves through the +x
  // face after 0.3.
  LayerBox(w, "wall", {}, {2, 1, 4}, 0, 0);
  LayerBox(w, "tall", {10, 0, 0}, {2, 0.2f, 2}, 0, 0);  // its nearest faces are top and bottom
  w.Step(0.02f);
  struct Case {
    Vec3 at;
    Vec3 up;
    Vec3 normal;
    float depth;
  };
  // A nonzero up rules out the faces along it. In the flat box the point is 0.05 below the top but
  // 0.5 from the side at x = 11: with up the way out is 0.5 sideways, and with a zero up it is
  // 0.05 through the top.
  const Case cases[] = {
      {{0.7f, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0.3f},
      {{-0.2f, 0, 1.9f}, {0, 1, 0}, {0, 0, 1}, 0.1f},
      {{10.5f, 0.05f, 0}, {0, 1, 0}, {1, 0, 0}, 0.5f},  // sideways, though the top is nearer
      {{10.5f, 0.05f, 0}, {}, {0, 1, 0}, 0.05f},        // any way: through the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
    PointExit exit;
    ASSERT_TRUE(w.physics().Exit(c.at, ~0u, c.up, 0.01f, exit));
    // The dot product of two unit vectors is near 1 only when they point the same way.
    EXPECT_NEAR(Dot(exit.normal, c.normal), 1.0f, 1e-5f);
    EXPECT_NEAR(exit.depth, c.depth, 1e-4f);
    // The point handed back has to lie outside the collider, not on its face.
    EXPECT_FALSE(exit.collider->ContainsPoint(exit.point));
  }
  PointExit none;
  // The point is in the gap between the boxes, which end at x = 1 and begin at x = 9.
  EXPECT_FALSE(w.physics().Exit({5, 0, 0}, ~0u, {0, 1, 0}, 0.01f, none));
  EXPECT_FALSE(w.physics().Exit({0.7f, 0, 0}, 1u << 3, {0, 1, 0}, 0.01f, none)) << "another layer";
}

TEST(PhysicsChangeStamp, MovesOnForTheLayersOfTheMaskAlone) {
  World w;
  BoxCollider* wall = LayerBox(w, "wall", {}, {1, 1, 1}, 0);
  SphereCollider* bullet = LayerSphere(w, "bullet", {3, 0, 0}, 0.2f, 2);
  w.Step(0.02f);
  const uint32_t walls = 1u << 0;
  uint64_t s = w.physics().changeStamp(walls);
  // Reading the stamp must not move it, or the comparisons below would prove nothing.
  EXPECT_EQ(w.physics().changeStamp(walls), s);
  bullet->transform().setPosition({4, 0, 0});
  EXPECT_EQ(w.physics().changeStamp(walls), s) << "a bullet moved";
  wall->transform().setPosition({0, 0, 1});
  EXPECT_NE(w.physics().changeStamp(walls), s) << "a wall moved";
  // The stamp is read again after each change, so every check answers for one change alone.
  s = w.physics().changeStamp(walls);
  // A collider's own parameters count as a change too, without any move of its transform.
  wall->size = Vec3{2, 1, 1};
  EXPECT_NE(w.physics().changeStamp(walls), s) << "a wall changed shape";
  s = w.physics().changeStamp(walls);
  LayerBox(w, "new", {5, 0, 5}, {1, 1, 1}, 0);
  w.Step(0.02f);
  EXPECT_NE(w.physics().changeStamp(walls), s) << "a wall came";
}

}  // namespace
