// Ray casts of the physics world: one table of single-collider cases per shape, the rules that
// span several colliders (closest hit, start inside, moves seen at once), and random scenes checked
// against a reference that walks each ray in small steps with ContainsPoint; clear boxes, whose
// casts must find nothing, on the same random scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "tests/engine/ExpectNear.h"
#include "tests/support/Printers.h"

using namespace engine;

namespace {

// Casts rays into small hand-measured scenes and into random ones, and checks which collider is
// hit, how far away and with what normal. In the table, a case's setup function builds the scene
// and returns the collider to expect, or nullptr for a miss. The random scenes have no measured
// answer, so a second routine walks each ray in small steps and asks the colliders whether they
// hold the point. The last part turns the question round: it takes a box that physics reports as
// clear and checks that casts inside it hit nothing.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The angles and scale belong to the object, so they also turn and stretch the collider's own size
// and centre.
GameObject* Place(World& w, Vec3 pos, Vec3 euler = {}, Vec3 scale = {1, 1, 1}) {
  GameObject* o = w.CreateObject("shape");
  o->transform().setPosition(pos);
  o->transform().setEulerAngles(euler);
  o->transform().setLocalScale(scale);
  return o;
}

BoxCollider* Box(World& w, Vec3 pos, Vec3 size, Vec3 euler = {}, Vec3 scale = {1, 1, 1}) {
  auto* b = Place(w, pos, euler, scale)->AddComponent<BoxCollider>();
  b->size = size;
  return b;
}

SphereCollider* Sphere(World& w, Vec3 pos, float radius, Vec3 scale = {1, 1, 1}) {
  auto* s = Place(w, pos, {}, scale)->AddComponent<SphereCollider>();
  s->radius = radius;
  return s;
}

CapsuleCollider* Capsule(World& w, Vec3 pos, float radius, float height, int direction, Vec3 euler = {},
                         Vec3 scale = {1, 1, 1}) {
  auto* c = Place(w, pos, euler, scale)->AddComponent<CapsuleCollider>();
  c->radius = radius;
  c->height = height;
  c->direction = direction;
  return c;
}

// One ray cast against a scene built by `setup`, which answers the collider the ray must hit
// (nullptr: no hit).
struct RayCase {
  // Becomes the test's name, so it must be unique and free of spaces and punctuation.
  std::string name;
  std::function<Collider*(World&)> setup;
  Ray ray;
  float maxDistance = kInfinity;
  uint32_t mask = kDefaultRaycastLayers;
  // Distance and normal are read only when a hit is expected, so cases that expect a miss leave
  // them out.
  float distance = 0;
  Vec3 normal{};
};

void PrintTo(const RayCase& c, std::ostream* os) {
  *os << c.name << ": " << ::testing::PrintToString(c.ray) << ", at most " << c.maxDistance << ", mask "
      << c.mask;
}

const Ray kAlongZ{{0, 0, 0}, {0, 0, 1}};
const float kSqrtHalf = std::sqrt(0.5f);

std::vector<RayCase> RayCases() {
  // The near face is at z = 4, so a ray from the origin along z hits at 4. A limit of exactly 4
  // still hits and 3.99 misses.
  auto unitBox = [](World& w) { return Box(w, {0, 0, 5}, {2, 2, 2}); };
  // At x = 0.6 the surface lies sqrt(1 - 0.36) = 0.8 in front of the centre, which gives the
  // distance 5 - 0.8 = 4.2 and the normal (0.6, 0, -0.8) of the off-centre case.
  auto unitSphere = [](World& w) { return Sphere(w, {0, 0, 5}, 1); };
  // Upright capsule: segment from y -0.5 to 0.5, radius 0.5.
  auto upright = [](World& w) { return Capsule(w, {0, 0, 5}, 0.5f, 2, 1); };
  // Builds the scene but answers nullptr, so the case demands a miss. The wrappers nest:
  // none(onLayer(unitBox, 8)) builds the box, moves it to layer 8 and expects the ray to pass it.
  auto none = [](auto make) {
    return [make](World& w) -> Collider* {
      make(w);
      return nullptr;
    };
  };
  // The layer is changed after the collider was added, so physics must notice a layer set late.
  auto onLayer = [](auto make, int layer) {
    return [make, layer](World& w) -> Collider* {
      Collider* c = make(w);
      c->gameObject().setLayer(layer);
      return c;
    };
  };
  auto disabled = [](auto make) {
    return [make](World& w) -> Collider* {
      make(w)->setEnabled(false);
      return nullptr;
    };
  };
  auto inactive = [](auto make) {
    return [make](World& w) -> Collider* {
      make(w)->gameObject().SetActive(false);
      return nullptr;
    };
  };
  // Answers the collider itself: rays are expected to hit triggers like solid shapes.
  auto trigger = [](auto make) {
    return [make](World& w) -> Collider* {
      Collider* c = make(w);
      c->isTrigger = true;
      return c;
    };
  };
  // Starts at the common centre of the three standard shapes; a shape that holds the origin is not
  // hit from within.
  const Ray inside{{0, 0, 5}, {0, 0, 1}};
  // Each row reads: name, setup, ray, maximum distance, mask, expected distance, expected normal.
  // For the capsule's cap, a ray at y = 0.8 passes 0.3 above the segment's end at 0.5, so the
  // surface lies sqrt(0.25 - 0.09) = 0.4 in front of the axis: the distance is 4.6 and the normal
  // (0, 0.6, -0.8).
  return {
      // --- box
      {"BoxHit", unitBox, kAlongZ, kInfinity, kDefaultRaycastLayers, 4, {0, 0, -1}},
      {"BoxHitFromAbove", unitBox, {{0, 9, 5}, {0, -1, 0}}, kInfinity, kDefaultRaycastLayers, 8, {0, 1, 0}},
      {"BoxMissBeside", none(unitBox), {{1.5f, 0, 0}, {0, 0, 1}}},
      {"BoxMissPointingAway", none(unitBox), {{0, 0, 0}, {0, 0, -1}}},
      {"BoxBeyondDistance", none(unitBox), kAlongZ, 3.99f},
      {"BoxAtExactlyMaxDistance", unitBox, kAlongZ, 4, kDefaultRaycastLayers, 4, {0, 0, -1}},
      {"BoxOnIgnoreRaycastLayer", none(onLayer(unitBox, kLayerIgnoreRaycast))},
      {"BoxOutsideMask", none(onLayer(unitBox, 8)), kAlongZ, kInfinity, ~(1u << 8)},
      {"BoxInsideMask", onLayer(unitBox, 8), kAlongZ, kInfinity, 1u << 8, 4, {0, 0, -1}},
      {"BoxDisabled", disabled(unitBox)},
      {"BoxObjectInactive", inactive(unitBox)},
      {"BoxOriginInside", none(unitBox), inside},
      {"BoxOriginOnFaceGoingIn", none(unitBox), {{0, 0, 4}, {0, 0, 1}}},
      {"BoxTrigger", trigger(unitBox), kAlongZ, kInfinity, kDefaultRaycastLayers, 4, {0, 0, -1}},
      {"BoxRotated45",
       [](World& w) {
         // Turned by 45 degrees, the box points an edge at the ray's start, at z = 5 - sqrt(2). A
         // ray 0.5 to the side meets the slanted face 0.5 further on, at about 4.09.
         return Box(w, {0, 0, 5}, {2, 2, 2}, {0, 45, 0});
       },
       {{0.5f, 0, 0}, {0, 0, 1}},
       kInfinity,
       kDefaultRaycastLayers,
       5 - std::sqrt(2.0f) + 0.5f,
       {kSqrtHalf, 0, -kSqrtHalf}},
      {"BoxScaled",
       [](World& w) {
         // Scaled, the box is 2 wide and 4 deep, so its near face is at 10 - 2 = 8 and the ray at
         // 0.9 still falls inside its half width of 1.
         return Box(w, {0, 0, 10}, {1, 1, 1}, {}, {2, 2, 4});
       },
       {{0.9f, 0.9f, 0}, {0, 0, 1}},
       kInfinity,
       kDefaultRaycastLayers,
       8,
       {0, 0, -1}},
      {"BoxNegativeScale",
       [](World& w) {
         // A mirrored axis must still give a positive depth of 4 and a normal that faces the ray.
         return Box(w, {0, 0, 10}, {1, 1, 1}, {}, {1, 1, -4});
       },
       kAlongZ,
       kInfinity,
       kDefaultRaycastLayers,
       8,
       {0, 0, -1}},
      {"BoxCenterOffsetTurnedAround",
       [](World& w) {
         // The turn carries the offset towards the ray: the centre moves from 5 to 4 and the half
         // depth of 0.5 puts the face at 3.5.
         auto* b = Box(w, {0, 0, 5}, {1, 1, 1}, {0, 180, 0});
         b->center = {0, 0, 1};  // local +z points to world -z
         return b;
       },
       kAlongZ,
       kInfinity,
       kDefaultRaycastLayers,
       3.5f,
       {0, 0, -1}},
      {"BoxUnderScaledParent",
       [](World& w) {
         // The parent's scale acts on both position and size: local z 5 becomes 10 and the default
         // box of size 1 becomes 2, so the face is at 9.
         GameObject* parent = Place(w, {0, 0, 0}, {}, {2, 2, 2});
         GameObject* child = w.CreateObject("child", &parent->transform());
         child->transform().setLocalPosition({0, 0, 5});
         return child->AddComponent<BoxCollider>();
       },
       kAlongZ,
       kInfinity,
       kDefaultRaycastLayers,
       9,
       {0, 0, -1}},
      {"BoxParentInactive",
       [](World& w) -> Collider* {
         GameObject* parent = Place(w, {0, 0, 0});
         GameObject* child = w.CreateObject("child", &parent->transform());
         child->transform().setLocalPosition({0, 0, 5});
         child->AddComponent<BoxCollider>();
         // The child stays active itself; the inactive parent alone must hide it from rays.
         parent->SetActive(false);
         return nullptr;
       }},
      // --- sphere
      {"SphereHit", unitSphere, kAlongZ, kInfinity, kDefaultRaycastLayers, 4, {0, 0, -1}},
      {"SphereHitOffCentre",
       unitSphere,
       {{0.6f, 0, 0}, {0, 0, 1}},
       kInfinity,
       kDefaultRaycastLayers,
       4.2f,
       {0.6f, 0, -0.8f}},
      {"SphereMissBeside", none(unitSphere), {{1.01f, 0, 0}, {0, 0, 1}}},
      {"SphereMissPointingAway", none(unitSphere), {{0, 0, 0}, {0, 0, -1}}},
      {"SphereBeyondDistance", none(unitSphere), kAlongZ, 3.99f},
      {"SphereOutsideMask", none(onLayer(unitSphere, 8)), kAlongZ, kInfinity, 1u << 9},
      {"SphereDisabled", disabled(unitSphere)},
      {"SphereObjectInactive", inactive(unitSphere)},
      {"SphereOriginInside", none(unitSphere), inside},
      {"SphereScaledByLargestAxis",
       [](World& w) {
         // A sphere stays round under an uneven scale and takes the largest factor, so the radius
         // is 3 and the hit is at 5 - 3 = 2.
         return Sphere(w, {0, 0, 5}, 1, {1, 3, 2});
       },
       kAlongZ,
       kInfinity,
       kDefaultRaycastLayers,
       2,
       {0, 0, -1}},
      {"SphereCenterOffsetRotated",
       [](World& w) {
         // The offset of 1 ends up along world x, so the ray starts at x = 1 to pass through the
         // centre and hits at 5 - 0.5.
         auto* s = Sphere(w, {0, 0, 5}, 0.5f);
         s->center = {0, 0, 1};
         s->transform().setEulerAngles({0, 90, 0});  // local +z is world +x
         return s;
       },
       {{1, 0, 0}, {0, 0, 1}},
       kInfinity,
       kDefaultRaycastLayers,
       4.5f,
       {0, 0, -1}},
      // --- capsule
      {"CapsuleSideHit", upright, kAlongZ, kInfinity, kDefaultRaycastLayers, 4.5f, {0, 0, -1}},
      {"CapsuleCapHit",
       upright,
       {{0, 0.8f, 0}, {0, 0, 1}},
       kInfinity,
       kDefaultRaycastLayers,
       4.6f,
       {0, 0.6f, -0.8f}},
      {"CapsuleEndOnFromBelow",
       upright,
       {{0, -5, 5}, {0, 1, 0}},
       kInfinity,
       kDefaultRaycastLayers,
       4,
       {0, -1, 0}},
      {"CapsuleMissAboveCap", none(upright), {{0, 1.01f, 0}, {0, 0, 1}}},
      {"CapsuleMissBeside", none(upright), {{0.51f, 0, 0}, {0, 0, 1}}},
      {"CapsuleBeyondDistance", none(upright), kAlongZ, 4.4f},
      {"CapsuleOutsideMask", none(onLayer(upright, kLayerUI)), kAlongZ, kInfinity, ~(1u << kLayerUI)},
      {"CapsuleDisabled", disabled(upright)},
      {"CapsuleObjectInactive", inactive(upright)},
      {"CapsuleOriginInside", none(upright), inside},
      {"CapsuleOriginInCapGoingOut", none(upright), {{0, 0.9f, 5}, {0, 1, 0}}},
      {"CapsuleAlongZ",
       [](World& w) {
         // The height of 2 includes the round ends, so the capsule seen end-on begins at 5 - 1 =
         // 4.
         return Capsule(w, {0, 0, 5}, 0.5f, 2, 2);
       },
       kAlongZ,
       kInfinity,
       kDefaultRaycastLayers,
       4,
       {0, 0, -1}},
      {"CapsuleAlongXTurnedOntoZ",
       [](World& w) {
         // Gives the same world shape as the case above, reached through the object's rotation
         // instead of the capsule's direction.
         return Capsule(w, {0, 0, 5}, 0.5f, 2, 0, {0, 90, 0});
       },
       kAlongZ,
       kInfinity,
       kDefaultRaycastLayers,
       4,
       {0, 0, -1}},
      {"CapsuleScaledIntoSphere",
       [](World& w) {
         // The sideways scale doubles the radius to 1 while the height stays 2, so nothing is left
         // between the caps and the shape is a sphere of radius 1. At y = 0.5 its surface is
         // sqrt(0.75) in front of the centre.
         return Capsule(w, {0, 0, 5}, 0.5f, 2, 1, {}, {2, 1, 2});
       },
       {{0, 0.5f, 0}, {0, 0, 1}},
       kInfinity,
       kDefaultRaycastLayers,
       5 - std::sqrt(0.75f),
       {0, 0.5f, -std::sqrt(0.75f)}},
      {"CapsuleTiltedHitsSide",
       [](World& w) {
         // The straight part reaches 4 / 2 - 0.5 = 1.5 to either side, so a ray at x = 1.4 still
         // meets the side, at 5 - 0.5, and not a cap.
         return Capsule(w, {0, 0, 5}, 0.5f, 4, 1, {0, 0, 90});
       },  // lying along x
       {{1.4f, 0, 0}, {0, 0, 1}},
       kInfinity,
       kDefaultRaycastLayers,
       4.5f,
       {0, 0, -1}},
      // --- degenerate input
      {"ZeroDirection", none(unitBox), {{0, 0, 0}, {0, 0, 0}}},
      {"ZeroMaxDistance", none(unitBox), kAlongZ, 0},
      {"NegativeMaxDistance", none(unitBox), kAlongZ, -5},
      {"NaNMaxDistance", none(unitBox), kAlongZ, kNaN},
      {"NaNOrigin", none(unitBox), {{kNaN, 0, 0}, {0, 0, 1}}},
      {"NaNDirection", none(unitBox), {{0, 0, 0}, {0, kNaN, 1}}},
      {"InfiniteOrigin", none(unitBox), {{0, 0, -kInfinity}, {0, 0, 1}}},
      {"LongDirectionIsNormalised",
       unitBox,
       {{0, 0, 0}, {0, 0, 10}},
       4.5f,
       kDefaultRaycastLayers,
       4,
       {0, 0, -1}},
      {"NaNSizeIsNeverHit",
       [](World& w) -> Collider* {
         // Comparisons with NaN are false, so a size of NaN can slip through a range check; the
         // ray must not hit such a box.
         Box(w, {0, 0, 5}, {kNaN, 1, 1});
         return nullptr;
       }},
  };
}

class RaycastTable : public ::testing::TestWithParam<RayCase> {};

TEST_P(RaycastTable, HitsWhatTheCaseExpects) {
  const RayCase& c = GetParam();
  World w;
  // The world is built here, inside the test, because the collider to expect exists only once the
  // setup has run.
  Collider* expected = c.setup(w);
  RaycastHit hit;
  bool got = w.physics().Raycast(c.ray, hit, c.maxDistance, c.mask);
  ASSERT_EQ(got, expected != nullptr);
  if (!expected) {
    // After a miss, the hit structure must still hold no collider.
    EXPECT_EQ(hit.collider, nullptr);
    return;
  }
  EXPECT_EQ(hit.collider, expected);
  EXPECT_EQ(hit.transform(), &expected->transform());
  EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
  ExpectNear(hit.normal, c.normal.normalized());
  // Distance is measured in world units whatever the length of the ray's direction, so the
  // direction is normalised before the point is computed.
  ExpectNear(hit.point, c.ray.origin + c.ray.direction.normalized() * c.distance);
  // The collider's own query agrees with the world's.
  float d = 0;
  Vec3 n;
  // The ray is passed as the case wrote it, and the distance must match the one found through the
  // world.
  ASSERT_TRUE(expected->RaycastShape(c.ray, c.maxDistance, d, n));
  EXPECT_FLOAT_EQ(d, hit.distance);
}

INSTANTIATE_TEST_SUITE_P(Physics, RaycastTable, ::testing::ValuesIn(RayCases()),
                         [](const auto& info) { return info.param.name; });

TEST(PhysicsRaycast, ClosestOfSeveralWinsWhateverTheOrderOfRegistration) {
  World w;
  // The colliders are added out of order of distance: the nearest comes third, with its face at
  // 1.5, ahead of the sphere's at 2.5.
  Box(w, {0, 0, 9}, {1, 1, 1});
  Sphere(w, {0, 0, 3}, 0.5f);
  auto* near = Box(w, {0, 0, 2}, {1, 1, 1});
  Capsule(w, {0, 0, 6}, 0.5f, 2, 1);
  RaycastHit hit;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_EQ(hit.collider, near);
  EXPECT_FLOAT_EQ(hit.distance, 1.5f);
}

TEST(PhysicsRaycast, FilteredColliderInFrontDoesNotHideTheOneBehind) {
  World w;
  auto* front = Box(w, {0, 0, 2}, {1, 1, 1});
  auto* back = Sphere(w, {0, 0, 6}, 1);
  front->gameObject().setLayer(kLayerIgnoreRaycast);
  RaycastHit hit;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_EQ(hit.collider, back);
  // Putting the layer back first makes the disabled state the only reason left for the ray to pass
  // the front box.
  front->gameObject().setLayer(kLayerDefault);
  front->setEnabled(false);
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_EQ(hit.collider, back);
}

TEST(PhysicsRaycast, OriginInsideOneColliderStillHitsTheNext) {
  World w;
  // This box spans -1 to 1 around the ray's start, so it must be ignored without ending the
  // search.
  Box(w, {0, 0, 0}, {2, 2, 2});
  auto* next = Box(w, {0, 0, 5}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_EQ(hit.collider, next);
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
}

// The reflected ray from a hit point starts on the mirror's surface and must not hit that mirror
// again; this is how the aim line and the bullet walk from mirror to mirror.
TEST(PhysicsRaycast, ReflectedRayFromAHitLeavesTheMirror) {
  World w;
  // With this yaw, the face towards the ray has a normal halfway between -x and -z, which turns a
  // ray along +z onto -x.
  auto* mirror = Box(w, {0, 0, 5}, {2, 1, 0.1f}, {0, 45, 0});
  // The face towards the mirror is at x = -5.5. The first hit lies at x = 0, so the reflected ray
  // has 5.5 to go.
  auto* wall = Box(w, {-6, 0, 5}, {1, 1, 4});
  RaycastHit hit;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  ASSERT_EQ(hit.collider, mirror);
  Vec3 r = Physics::Reflect(kAlongZ.direction, hit.normal);
  ExpectNear(r, {-1, 0, 0});
  RaycastHit next;
  // The start is passed on unchanged, with no step away from the surface, as rounding may place it
  // slightly to either side.
  ASSERT_TRUE(w.physics().Raycast({hit.point, r}, next));
  EXPECT_EQ(next.collider, wall);
  EXPECT_NEAR(next.distance, 5.5f, 1e-3f);
}

TEST(PhysicsRaycast, ReflectMirrorsTheDirectionOnTheNormal) {
  // Head-on the direction turns back. In the next line only the part along the normal flips and
  // the sideways part stays; in the last, a normal at 45 degrees turns +x onto +z.
  ExpectNear(Physics::Reflect({0, 0, 1}, {0, 0, -1}), {0, 0, -1});
  ExpectNear(Physics::Reflect({1, 0, 1}, {0, 0, -1}), {1, 0, -1});
  ExpectNear(Physics::Reflect({1, 0, 0}, {-kSqrtHalf, 0, kSqrtHalf}), {0, 0, 1});
}

// Cached world shapes must follow every kind of change made after registration.
TEST(PhysicsRaycast, ChangesAfterRegistrationAreSeenByTheNextCast) {
  World w;
  auto* box = Box(w, {0, 0, 5}, {2, 2, 2});
  RaycastHit hit;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 4);

  // Each step below changes one property and casts again without a frame in between, so a cached
  // shape left stale would show as the old distance. Here the face moves to 8 - 1 = 7.
  box->transform().setPosition({0, 0, 8});
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 7);

  // The half depth grows to 2 and brings the face to 8 - 2 = 6.
  box->size = {4, 4, 4};
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 6);

  // The offset moves the centre to 8 - 3 = 5, and with the half depth of 2 the face is at 3.
  box->center = {0, 0, -3};
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 3);

  box->transform().setEulerAngles({0, 90, 0});  // the offset centre now lies along world -x
  EXPECT_FALSE(w.physics().Raycast(kAlongZ, hit, kInfinity));
  // Undoes the turn, so the distances below can again be read along z.
  box->transform().setEulerAngles({0, 0, 0});

  GameObject* parent = Place(w, {0, 0, 0});
  // The parent stands at the origin, so taking it on leaves the box where it was; only the next
  // line moves it, by 10, from 3 to 13.
  box->transform().SetParent(&parent->transform());
  parent->transform().setPosition({0, 0, 10});
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 13);

  parent->transform().setLocalScale({1, 1, 0.5f});
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 11.5f);  // centre 10 + 0.5 * (8 - 3), half depth 1

  // Stands in front of the box, so the remaining changes are read from the capsule.
  auto* capsule = Capsule(w, {0, 0, 3}, 0.5f, 2, 1);
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_EQ(hit.collider, capsule);
  // Turned along the ray, the capsule reaches half its height of 2 towards the origin, so the hit
  // moves from 2.5 to 3 - 1 = 2.
  capsule->direction = 2;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 2);
  capsule->radius = 0.25f;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 2);  // the ends stay where the height puts them
  // Half the height is now 0.5, still more than the radius of 0.25, so the end is at 3 - 0.5.
  capsule->height = 1;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_FLOAT_EQ(hit.distance, 2.5f);
}

TEST(PhysicsRaycast, DestroyedObjectLeavesThePhysicsAtTheEndOfTheFrame) {
  World w;
  auto* box = Box(w, {0, 0, 5}, {2, 2, 2});
  auto* behind = Sphere(w, {0, 0, 10}, 1);
  EXPECT_EQ(w.physics().colliderCount(), 2u);
  // Destroy only marks the object; its collider is removed at the end of the next Step, and the
  // cast in between still hits.
  w.Destroy(&box->gameObject());
  RaycastHit hit;
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));  // still there until the frame ends
  w.Step(0.02f);
  EXPECT_EQ(w.physics().colliderCount(), 1u);
  ASSERT_TRUE(w.physics().Raycast(kAlongZ, hit));
  EXPECT_EQ(hit.collider, behind);
}

// --- random scenes against a stepping reference

struct Rng {
  // All draws come from this one generator, so adding, removing or reordering a draw changes every
  // scene and ray after it.
  std::mt19937 gen;
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
  // Returns 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); }
  // A braced list is evaluated from left to right, so x, y and z are drawn in a fixed order.
  Vec3 vec(float lo, float hi) { return {uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
  // Draws points in a cube and keeps only those within the unit ball, so that no direction is
  // favoured as the cube's corners would be. Points within 0.1 of the centre are also thrown away,
  // since dividing by so short a length is imprecise.
  Vec3 direction() {
    for (;;) {
      Vec3 v = vec(-1, 1);
      if (v.sqrLength() > 0.01f && v.sqrLength() <= 1)
        return v.normalized();
    }
  }
};

void Randomise(Rng& rng, Collider& c) {
  Transform& t = c.transform();
  t.setPosition(rng.vec(-3, 3));
  t.setEulerAngles(rng.vec(0, 360));
  t.setLocalScale(rng.vec(0.5f, 1.8f));
  // The type decides which parameters are drawn, so the number of draws differs from shape to
  // shape.
  if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
    b->size = rng.vec(0.05f, 2.5f);
    b->center = rng.vec(-0.5f, 0.5f);
  } else if (auto* s = dynamic_cast<SphereCollider*>(&c)) {
    s->radius = rng.uniform(0.1f, 1.2f);
    s->center = rng.vec(-0.5f, 0.5f);
  } else if (auto* k = dynamic_cast<CapsuleCollider*>(&c)) {
    k->radius = rng.uniform(0.1f, 0.8f);
    // The height can be less than twice the radius, which brings in capsules with no straight
    // part.
    k->height = rng.uniform(0, 3);
    k->direction = rng.pick(3);
    k->center = rng.vec(-0.5f, 0.5f);
  }
  // One collider in eight is disabled and, below, one in six is on the ignored layer. Both are set
  // on each call, so randomising a collider again can bring it back or take it away.
  c.setEnabled(rng.pick(8) != 0);
  c.gameObject().setLayer(rng.pick(6) == 0 ? kLayerIgnoreRaycast : kLayerDefault);
}

// A scene of `count` colliders of the first `kinds` of box, sphere and capsule, each randomised.
std::vector<Collider*> RandomColliders(World& w, Rng& rng, int count, int kinds) {
  std::vector<Collider*> colliders;
  for (int i = 0; i < count; ++i) {
    GameObject* o = w.CreateObject("c" + std::to_string(i));
    Collider* c = nullptr;
    // With kinds at 2 the default branch is out of reach and the scene holds only boxes and
    // spheres.
    switch (rng.pick(kinds)) {
      case 0:
        c = o->AddComponent<BoxCollider>();
        break;
      case 1:
        c = o->AddComponent<SphereCollider>();
        break;
      default:
        c = o->AddComponent<CapsuleCollider>();
    }
    Randomise(rng, *c);
    colliders.push_back(c);
  }
  return colliders;
}

// Repeats the filter of a cast with the default mask for these scenes. Their objects are not
// deactivated, so that state is not checked here.
bool Counts(const Collider& c) {
  return c.enabled() && c.gameObject().layer() != kLayerIgnoreRaycast;
}

// A sphere around everything the collider can cover, from its parameters and the largest scale
// (loose on purpose: it only limits where the reference walks).
void Enclosing(const Collider& c, Vec3& centre, float& radius) {
  Vec3 s = c.transform().lossyScale();
  // The absolute value keeps a mirrored axis from counting as small.
  float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  float extent = 0;
  Vec3 local{};
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
    // Half the diagonal reaches the box's corners.
    extent = b->size.get().length() / 2;
    local = b->center;
  } else if (auto* p = dynamic_cast<const SphereCollider*>(&c)) {
    extent = p->radius;
    local = p->center;
  } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    // Along its axis a capsule extends half its height, but not less than its radius, which is
    // also its reach sideways.
    extent = std::max(k->radius.get(), k->height / 2);
    local = k->center;
  }
  // TransformPoint includes rotation and scale, so a turned and stretched centre offset lands
  // where the collider has it.
  centre = c.transform().TransformPoint(local);
  radius = extent * scale * 1.01f + 1e-3f;
}

// The first multiple of `step` (or maxDistance itself) at which the walked ray lies inside a
// counting collider that does not contain the origin; negative when there is none.
float SteppedHit(const std::vector<Collider*>& colliders, const Ray& ray, float maxDistance, float step) {
  float first = -1;
  for (const Collider* c : colliders) {
    // Raycast does not hit a collider from within, so one that holds the origin is left out here
    // as well.
    if (!Counts(*c) || c->ContainsPoint(ray.origin))
      continue;
    Vec3 centre;
    float radius;
    Enclosing(*c, centre, radius);
    // The distance along the ray of its point closest to the sphere's centre. It is valid only for
    // a direction of unit length, as the caller passes.
    float along = Dot(centre - ray.origin, ray.direction);
    float off2 = (ray.at(along) - centre).sqrLength();
    if (off2 > radius * radius)
      continue;
    // Half the chord through the enclosing sphere, by Pythagoras: with a radius of 5 and the
    // centre 3 off the ray, it is 4 to either side of the closest point.
    float half = std::sqrt(radius * radius - off2);
    float t0 = std::max(along - half, 0.0f), t1 = std::min(along + half, maxDistance);
    // Starting from a whole multiple of the step keeps the samples of every collider on one common
    // grid. The minimum of 1 skips the origin, already known to lie outside.
    for (float k = std::max(std::floor(t0 / step), 1.0f);; k += 1) {
      float at = std::min(k * step, maxDistance);
      // Goes up to one step past the chord. When the sphere lies wholly behind the origin, t1 is
      // negative and the loop ends at its first sample.
      if (at > t1 + step)
        break;
      if (c->ContainsPoint(ray.at(at))) {
        if (first < 0 || at < first)
          first = at;
        break;
      }
      // Needed to end the loop: from here on every sample would be maxDistance again and might not
      // pass the limit above.
      if (at >= maxDistance)
        break;
    }
  }
  return first;
}

TEST(PhysicsRaycast, RandomScenesAgreeWithASteppedReference) {
  constexpr float kStep = 2e-3f;
  Rng rng{std::mt19937(20261223)};
  int hits = 0;
  for (int scene = 0; scene < 8; ++scene) {
    World w;
    const std::vector<Collider*> colliders = RandomColliders(w, rng, 10, 3);
    for (int round = 0; round < 3; ++round) {
      if (round > 0)  // move some of them, so the cached shapes and the tree must follow
        for (Collider* c : colliders)
          if (rng.pick(2) == 0)
            Randomise(rng, *c);
      for (int r = 0; r < 30; ++r) {
        // Aimed roughly at the middle of the scene, where the shapes are.
        Vec3 origin = rng.vec(-5, 5);
        // Normalising needs a nonzero difference, so the next line draws a free direction when the
        // two points coincide.
        Vec3 dir = (rng.vec(-2.5f, 2.5f) - origin).normalized();
        Ray ray{origin, dir.sqrLength() > 0 ? dir : rng.direction()};
        // One cast in four is short, so that near and far searches are both exercised.
        float maxDistance = rng.pick(4) == 0 ? rng.uniform(0.05f, 1) : rng.uniform(1, 12);
        SCOPED_TRACE(testing::Message() << "scene " << scene << " round " << round << " ray " << r);
        RaycastHit hit;
        bool got = w.physics().Raycast(ray, hit, maxDistance);
        float ref = SteppedHit(colliders, ray, maxDistance, kStep);
        if (ref >= 0) {
          ASSERT_TRUE(got) << "reference hits at " << ref;
          // The first sample found inside lies at or behind the surface, so the true hit cannot be
          // further than it.
          EXPECT_LE(hit.distance, ref + 1e-4f);
        }
        // A hit without a reference is not an error at this point: the ray may clip a corner
        // between two samples. Such a hit still goes through the surface checks below.
        if (!got)
          continue;
        ++hits;
        // Either the stepped walk agrees within a step, or the ray only grazes the shape between
        // two steps; in both cases the hit lies on the surface of the collider it names.
        EXPECT_LE(hit.distance, maxDistance);
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_TRUE(Counts(*hit.collider));
        EXPECT_FALSE(hit.collider->ContainsPoint(ray.origin));
        EXPECT_NEAR(hit.normal.length(), 1, 1e-4f);
        // The normal must face the incoming ray; the tolerance admits rays that run along a
        // surface.
        EXPECT_LE(Dot(hit.normal, ray.direction), 1e-4f);
        ExpectNear(hit.point, ray.at(hit.distance), 1e-4f);
        // The two probes, 2e-4 to either side along the normal, enclose the surface. They would
        // fail for a wrong point as well as for a normal pointing inwards.
        EXPECT_TRUE(hit.collider->ContainsPoint(hit.point - hit.normal * 2e-4f));
        EXPECT_FALSE(hit.collider->ContainsPoint(hit.point + hit.normal * 2e-4f));
        if (ref >= 0 && hit.distance < ref - kStep - 1e-4f) {
          // Grazing: the chord through the shape is shorter than a step.
          EXPECT_FALSE(hit.collider->ContainsPoint(ray.at(hit.distance + kStep)));
        }
      }
    }
  }
  // The checks above are skipped for rays that miss, so a minimum number of hits keeps the test
  // from passing on empty scenes.
  EXPECT_GT(hits, 150);  // the scenes are dense enough to exercise the hit paths
}

// Asks whether b lies within box; sides that coincide count as inside.
bool Inside(const Bounds& b, const Bounds& box) {
  return b.min.x >= box.min.x && b.min.y >= box.min.y && b.min.z >= box.min.z && b.max.x <= box.max.x &&
         b.max.y <= box.max.y && b.max.z <= box.max.z;
}

// A clear box of one corridor: a wall across the way ahead, a wall alongside (on the line's
// neighbour, as on a board) and a box on another layer.
struct ClearCase {
  std::string name;
  Ray ray;
  float maxDistance;
  uint32_t mask;
  bool clear;
  // Also read as the limit of the final cast, so it is the distance up to which the way must be
  // free.
  float reach;  // how far along the ray the box reaches (when clear), within 1e-3
};

void PrintTo(const ClearCase& c, std::ostream* os) {
  *os << c.name;
}

class ClearBoxTable : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearBoxTable, StopsShortOfTheFirstColliderOfTheMask) {
  const ClearCase& c = GetParam();
  World w;
  Box(w, {0, 0, 5.5f}, {1, 1, 1});  // across the way: its face at z = 5
  Box(w, {1, 0, 2}, {1, 1, 4});     // alongside: its face at x = 0.5
  // Its face is at z = 3, nearer than the wall at 5, but it matters only to masks that include
  // layer 8.
  Box(w, {0, 0, 3.5f}, {1, 1, 1})->gameObject().setLayer(8);
  Bounds box;
  // The output box is examined further only when one was reported; cases that expect none return
  // below.
  ASSERT_EQ(w.physics().ClearBox(c.ray, c.maxDistance, 0.001f, c.mask, box), c.clear);
  if (!c.clear)
    return;
  // Bounds the reach from both sides: a ray 1e-3 shorter must fit in the box and one 1e-3 longer
  // must not. With a reach of 5, 4.999 fits and 5.001 does not.
  const Bounds reached = Physics::RayBounds(c.ray, c.reach - 1e-3f);
  EXPECT_TRUE(Inside(reached, box));
  EXPECT_FALSE(Inside(Physics::RayBounds(c.ray, c.reach + 1e-3f), box));
  RaycastHit hit;
  EXPECT_FALSE(w.physics().Raycast(c.ray, hit, c.reach - 1e-3f, c.mask));
}

// The same ray along z stops at 5 when the mask holds layer 0 alone and at 3 once layer 8 is
// added. With nothing ahead, the reach is the full length asked for, 2 or 10.
INSTANTIATE_TEST_SUITE_P(
    Corridor, ClearBoxTable,
    ::testing::Values(ClearCase{"StopsAtTheWallAhead", kAlongZ, 10, 1u << 0, true, 5},
                      ClearCase{"ReachesItsLengthWhenNothingIsInTheWay", kAlongZ, 2, 1u << 0, true, 2},
                      ClearCase{"StopsAtAColliderOfAnyLayerOfTheMask", kAlongZ, 10, (1u << 0) | (1u << 8),
                                true, 3},
                      ClearCase{"FromInsideACollider", {{0, 0, 5.5f}, {0, 0, 1}}, 2, 1u << 0, false, 0},
                      ClearCase{"BackwardsAlongTheLine", {{0, 0, 4}, {0, 0, -1}}, 10, 1u << 0, true, 10},
                      ClearCase{"TowardsTheWallAlongside", {{0, 0, 1}, {1, 0, 0}}, 10, 1u << 0, true, 0.5f},
                      ClearCase{"WithoutADirection", {{0, 0, 0}, {0, 0, 0}}, 2, 1u << 0, false, 0}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

// Every cast that RayInside places inside a clear box of its mask finds nothing, on random scenes, as long as
// the mask's change stamp stands; a collider moved into the box moves the stamp on.
TEST(PhysicsClearBox, CastsInsideTheBoxFindNothingWhileTheStampStands) {
  Rng rng{std::mt19937(20261225)};
  int checked = 0;
  for (int scene = 0; scene < 8; ++scene) {
    World w;
    // Ten colliders, limited to boxes and spheres by the last argument.
    const std::vector<Collider*> colliders = RandomColliders(w, rng, 10, 2);
    for (int r = 0; r < 40; ++r) {
      const Vec3 origin = rng.vec(-5, 5);
      const Ray ray{origin, rng.direction()};
      Bounds box;
      // No box is promised for every ray; the origin may lie inside a collider, for example, and
      // such a ray has nothing to check.
      if (!w.physics().ClearBox(ray, rng.uniform(0.5f, 6), rng.uniform(0, 0.05f), kDefaultRaycastLayers, box))
        continue;
      // Taken while the box is fresh and before anything moves; the comparison at the end of the
      // loop depends on that order.
      const uint64_t stamp = w.physics().changeStamp(kDefaultRaycastLayers);
      for (int k = 0; k < 20; ++k) {
        // A shorter cast from somewhere inside the box, in a direction near the ray's.
        const Vec3 from = {rng.uniform(box.min.x, box.max.x), rng.uniform(box.min.y, box.max.y),
                           rng.uniform(box.min.z, box.max.z)};
        // Its direction a little off unit length, as a rotated forward vector is.
        const Ray cast{from,
                       (ray.direction + rng.vec(-0.01f, 0.01f)).normalized() * rng.uniform(0.995f, 1.005f)};
        const float length = rng.uniform(0.01f, 1);
        // The promise covers only casts that RayInside accepts, and the check that follows
        // confirms that the bounds of such a cast do lie within the box.
        if (!Physics::RayInside(cast, length, box))
          continue;
        EXPECT_TRUE(Inside(Physics::RayBounds(cast, length), box));
        SCOPED_TRACE(testing::Message() << "scene " << scene << " ray " << r << " cast " << k);
        RaycastHit hit;
        EXPECT_FALSE(w.physics().Raycast(cast, hit, length, kDefaultRaycastLayers));
        ++checked;
      }
      // The index range matches the ten colliders created above.
      Collider* moved = colliders[static_cast<size_t>(rng.pick(10))];
      moved->transform().setPosition(ray.origin);
      // A collider on the ignored layer would be outside the mask, so it is put on the default
      // layer, where its move has to count. It stays there, so later rays of this scene meet a
      // changed world.
      moved->gameObject().setLayer(kLayerDefault);
      EXPECT_NE(w.physics().changeStamp(kDefaultRaycastLayers), stamp);
    }
  }
  // Many rays and casts are skipped above, and without this minimum the test could pass having
  // checked nothing.
  EXPECT_GT(checked, 200);  // enough casts landed inside boxes to mean something
}

}  // namespace
