// Trigger contacts of the physics world: shape-versus-shape overlap for every pair of shapes (with
// cases whose bounds overlap while the shapes do not), and the contact rules seen through frames
// of the world: reported once to both sides, again only after separating, never for disabled,
// inactive or destroyed colliders.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Builds small scenes of colliders and asks the physics world which trigger contacts begin. A
// table covers the shape pairs by calling the contact query directly, with distances just below
// and just above touching. The fixture tests instead step whole frames with a trigger bullet and a
// solid wall, and read the messages their components log, so they also cover delivery and the
// memory of which pairs already touch.
GameObject* ContactPlace(World& w, const std::string& name, Vec3 pos, Vec3 euler = {}) {
  GameObject* o = w.CreateObject(name);
  o->transform().setPosition(pos);
  o->transform().setEulerAngles(euler);
  return o;
}

BoxCollider* ContactBox(World& w, Vec3 pos, Vec3 size, Vec3 euler = {}) {
  auto* b = ContactPlace(w, "box", pos, euler)->AddComponent<BoxCollider>();
  b->size = size;
  return b;
}

SphereCollider* ContactSphere(World& w, Vec3 pos, float radius) {
  auto* s = ContactPlace(w, "sphere", pos)->AddComponent<SphereCollider>();
  s->radius = radius;
  return s;
}

// Radius 0.5; height 2 puts the inner segment from -0.5 to 0.5 along the axis.
CapsuleCollider* ContactCapsule(World& w, Vec3 pos, int direction, Vec3 euler = {}) {
  auto* c = ContactPlace(w, "capsule", pos, euler)->AddComponent<CapsuleCollider>();
  c->radius = 0.5f;
  c->height = 2;
  // The axis is 0 for x, 1 for y and 2 for z, in the object's own space, so the object's rotation
  // turns it further.
  c->direction = direction;
  return c;
}

struct OverlapCase {
  // Becomes part of the test's name, so it must be unique and usable as an identifier.
  std::string name;
  // Builds the two colliders; the first one is made a trigger.
  std::function<std::pair<Collider*, Collider*>(World&)> setup;
  bool overlap;
};

// GoogleTest finds this overload through the parameter's type and uses it when it prints a case.
void PrintTo(const OverlapCase& c, std::ostream* os) {
  *os << c.name << (c.overlap ? " (overlap)" : " (apart)");
}

// Two unit cubes whose only separating axis is the cross product of an edge of each: one turned
// 75 degrees about y, the other 45 about z then 30 about y, `gap` apart along the turned x axis.
std::function<std::pair<Collider*, Collider*>(World&)> CrossedEdges(float gap) {
  // The gap is captured by value because the returned function runs long after this call has
  // ended.
  return [gap](World& w) {
    Vec3 along = Quat::Euler(0, 30, 0) * Vec3{1, 0, 0};
    return std::pair<Collider*, Collider*>{ContactBox(w, {0, 0, 0}, {1, 1, 1}, {0, 75, 0}),
                                           ContactBox(w, along * gap, {1, 1, 1}, {0, 30, 45})};
  };
}

std::vector<OverlapCase> OverlapCases() {
  using P = std::pair<Collider*, Collider*>;
  // The cube spans -1 to 1 on each axis; the expected results below are measured from those faces.
  auto cube2 = [](World& w) { return ContactBox(w, {0, 0, 0}, {2, 2, 2}); };
  // Its sides stand 0.5 from the axis and its ends at y -1 and 1.
  auto upright = [](World& w) { return ContactCapsule(w, {0, 0, 0}, 1); };
  return {
      {"SphereSphereOverlapping",
       [](World& w) {
         // The radii add up to 1, so centres 0.9 apart overlap and, in the next case, 1.1 apart do
         // not.
         return P{ContactSphere(w, {0, 0, 0}, 0.5f), ContactSphere(w, {0.9f, 0, 0}, 0.5f)};
       },
       true},
      {"SphereSphereApart",
       [](World& w) {
         return P{ContactSphere(w, {0, 0, 0}, 0.5f), ContactSphere(w, {1.1f, 0, 0}, 0.5f)};
       },
       false},
      {"SphereBoxFace",
       [=](World& w) {
         // The sphere reaches back to x = 0.9, just past the cube's face at x = 1.
         return P{ContactSphere(w, {1.4f, 0, 0}, 0.5f), cube2(w)};
       },
       true},
      {"SphereBoxApart",
       [=](World& w) {
         return P{ContactSphere(w, {1.6f, 0, 0}, 0.5f), cube2(w)};
       },
       false},
      {"SphereBoxCorner",
       [=](World& w) {
         // The cube's nearest edge is 0.3 away on both x and y, a distance of about 0.42, less
         // than the radius of 0.5.
         return P{ContactSphere(w, {1.3f, 1.3f, 0}, 0.5f), cube2(w)};
       },
       true},
      {"SphereBoxOffCorner",
       [=](World& w) {
         // Now the edge is 0.4 away on both axes, about 0.57 in all. The sphere's bounds still
         // reach back to 0.9 and overlap the cube's, so only the exact shape test can tell them
         // apart.
         return P{ContactSphere(w, {1.4f, 1.4f, 0}, 0.5f), cube2(w)};
       },
       false},
      {"SphereInsideBox",
       [=](World& w) {
         // The small sphere touches no face of the cube; being wholly inside still counts as
         // overlap.
         return P{ContactSphere(w, {0.2f, 0, 0}, 0.1f), cube2(w)};
       },
       true},
      {"SphereCapsuleSide",
       [=](World& w) {
         return P{ContactSphere(w, {0.9f, 0, 0}, 0.5f), upright(w)};
       },
       true},
      {"SphereCapsuleApart",
       [=](World& w) {
         return P{ContactSphere(w, {1.1f, 0, 0}, 0.5f), upright(w)};
       },
       false},
      {"SphereCapsuleCap",
       [=](World& w) {
         // The upper end of the inner segment is at y = 0.5, so the distance is 0.9 against a
         // radius sum of 1.
         return P{ContactSphere(w, {0, 1.4f, 0}, 0.5f), upright(w)};
       },
       true},
      {"SphereCapsuleOffCap",
       [=](World& w) {
         // From the segment's end at y = 0.5 the sphere is 0.8 away on x and on y, about 1.13 in
         // all, though the bounds of the two overlap.
         return P{ContactSphere(w, {0.8f, 1.3f, 0}, 0.5f), upright(w)};
       },
       false},
      {"CapsuleCapsuleParallel",
       [=](World& w) {
         return P{ContactCapsule(w, {0.9f, 0, 0}, 1), upright(w)};
       },
       true},
      {"CapsuleCapsuleParallelApart",
       [=](World& w) {
         return P{ContactCapsule(w, {1.1f, 0, 0}, 1), upright(w)};
       },
       false},
      {"CapsuleCapsuleCrossed",
       [=](World& w) {
         // The axes run along x and y and pass 0.9 apart on z, so the nearest points lie in the
         // middle of both segments and not at an end.
         return P{ContactCapsule(w, {0, 0, 0.9f}, 0), upright(w)};
       },
       true},
      {"CapsuleCapsuleCrossedApart",
       [=](World& w) {
         return P{ContactCapsule(w, {0, 0, 1.1f}, 0), upright(w)};
       },
       false},
      {"CapsuleCapsuleEndToEnd",
       [=](World& w) {
         // The facing segment ends are at y 0.5 and 1.4, which leaves 0.9 between them.
         return P{ContactCapsule(w, {0, 1.9f, 0}, 1), upright(w)};
       },
       true},
      {"CapsuleCapsuleEndToEndApart",
       [=](World& w) {
         return P{ContactCapsule(w, {0, 2.1f, 0}, 1), upright(w)};
       },
       false},
      {"CapsuleBoxSide",
       [=](World& w) {
         return P{ContactCapsule(w, {1.4f, 0, 0}, 1), cube2(w)};
       },
       true},
      {"CapsuleBoxApart",
       [=](World& w) {
         return P{ContactCapsule(w, {1.6f, 0, 0}, 1), cube2(w)};
       },
       false},
      {"CapsuleLyingOnBox",
       [=](World& w) {
         // Lying along x, the capsule reaches down to y = 0.9, below the cube's top at 1.
         return P{ContactCapsule(w, {0, 1.4f, 0}, 0), cube2(w)};
       },
       true},
      {"CapsuleAcrossBoxEdge",
       [=](World& w) {
         // The yaw of 45 lays the capsule across the cube's upright edge at x = z = 1. Its axis
         // passes 0.6 / sqrt(2), about 0.42, from that edge, within the radius of 0.5.
         return P{ContactCapsule(w, {1.3f, 0, 1.3f}, 0, {0, 45, 0}), cube2(w)};
       },
       true},
      {"CapsuleOffBoxEdge",
       [=](World& w) {
         // The axis is now 0.8 / sqrt(2), about 0.57, from the edge, while the bounds still
         // overlap.
         return P{ContactCapsule(w, {1.4f, 0, 1.4f}, 0, {0, 45, 0}), cube2(w)};
       },
       false},
      {"CapsuleThroughBox",
       [=](World& w) {
         return P{ContactCapsule(w, {0, 0, 0}, 2, {0, 0, 0}), cube2(w)};
       },
       true},
      {"BoxBoxOverlapping",
       [](World& w) {
         return P{ContactBox(w, {0.9f, 0, 0}, {1, 1, 1}), ContactBox(w, {}, {1, 1, 1})};
       },
       true},
      {"BoxBoxApart",
       [](World& w) {
         return P{ContactBox(w, {1.1f, 0, 0}, {1, 1, 1}), ContactBox(w, {}, {1, 1, 1})};
       },
       false},
      {"BoxBoxThinPlatesClose",
       [](World& w) {
         // This is the direction in which the turned plates are thin. They are 0.2 thick, so a
         // shift of 0.15 along it leaves them overlapping.
         Vec3 thin = Quat::Euler(0, 45, 0) * Vec3{0, 0, 1};
         return P{ContactBox(w, {}, {2, 1, 0.2f}, {0, 45, 0}),
                  ContactBox(w, thin * 0.15f, {2, 1, 0.2f}, {0, 45, 0})};
       },
       true},
      {"BoxBoxThinPlatesApart",
       [](World& w) {
         // A shift of 0.3 exceeds the thickness of 0.2 and parts the plates, yet the bounds along
         // the world axes still overlap because the plates stand diagonally.
         Vec3 thin = Quat::Euler(0, 45, 0) * Vec3{0, 0, 1};
         return P{ContactBox(w, {}, {2, 1, 0.2f}, {0, 45, 0}),
                  ContactBox(w, thin * 0.3f, {2, 1, 0.2f}, {0, 45, 0})};
       },
       false},
      {"BoxBoxCrossedEdgesTouching", CrossedEdges(1.40f), true},
      {"BoxBoxCrossedEdgesApart", CrossedEdges(1.43f), false},
  };
}

class OverlapTable : public ::testing::TestWithParam<OverlapCase> {};

// Only the first collider is made a trigger, which is enough for a contact. The scene is queried
// without stepping a frame, so the result rests on the shapes alone.
TEST_P(OverlapTable, TriggerContactBeginsExactlyWhenTheShapesOverlap) {
  World w;
  auto [trigger, other] = GetParam().setup(w);
  trigger->isTrigger = true;
  auto begun = w.physics().beginContacts();
  if (!GetParam().overlap) {
    EXPECT_TRUE(begun.empty());
    return;
  }
  // ASSERT leaves the test here on a wrong count, before begun[0] is read.
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0].first, trigger);  // registered first
  EXPECT_EQ(begun[0].second, other);
}

INSTANTIATE_TEST_SUITE_P(Physics, OverlapTable, ::testing::ValuesIn(OverlapCases()),
                         [](const auto& info) { return info.param.name; });

// Writes each OnTriggerEnter it receives as "<own object>:<other object>".
class ContactLog : public Component {
 public:
  // The log belongs to the caller and several components may share it, so its entries keep the
  // order in which the messages arrive.
  explicit ContactLog(std::vector<std::string>* log) : log_(log) {}
  void OnTriggerEnter(Collider& other) override {
    log_->push_back(gameObject().name() + ":" + other.gameObject().name());
  }

 private:
  std::vector<std::string>* log_;
};

// Every test gets a fresh world. The bullet starts far from the wall, so nothing touches until a
// test moves something.
struct ContactFixture : ::testing::Test {
  World w;
  std::vector<std::string> log;
  SphereCollider* bullet = nullptr;
  BoxCollider* wall = nullptr;

  // The bullet is set up before the wall, and the expected entries list its message first.
  void SetUp() override {
    GameObject* b = ContactPlace(w, "bullet", {-5, 0, 0});
    bullet = b->AddComponent<SphereCollider>();
    bullet->radius = 0.25f;
    bullet->isTrigger = true;
    b->AddComponent<ContactLog>(&log);
    GameObject* o = ContactPlace(w, "wall", {0, 0, 0});
    wall = o->AddComponent<BoxCollider>();
    o->AddComponent<ContactLog>(&log);
  }
  void moveBullet(float x) { bullet->transform().setPosition({x, 0, 0}); }
  std::vector<std::string> step(int frames = 1) {
    // Clearing first means the result holds only the messages of these frames; it is returned as a
    // copy.
    log.clear();
    for (int i = 0; i < frames; ++i)
      w.Step(0.02f);
    return log;
  }
};

using Entries = std::vector<std::string>;

TEST_F(ContactFixture, ReportedOnceToBothSidesAndAgainOnlyAfterSeparating) {
  EXPECT_EQ(step(), Entries{});
  // The wall's near face is at x = -0.5 and the bullet, of radius 0.25, now reaches -0.35.
  moveBullet(-0.6f);
  EXPECT_EQ(step(), (Entries{"bullet:wall", "wall:bullet"}));
  moveBullet(-0.5f);
  EXPECT_EQ(step(3), Entries{});  // still touching, moving inside
  // One frame apart is needed here: it ends the contact, so that the next overlap is reported as
  // new.
  moveBullet(-2);
  EXPECT_EQ(step(), Entries{});
  moveBullet(0);
  EXPECT_EQ(step(), (Entries{"bullet:wall", "wall:bullet"}));
}

// The pair must not be reported once for each trigger in it, so each side still gets a single
// message.
TEST_F(ContactFixture, TwoTriggersMakeOneContact) {
  wall->isTrigger = true;
  moveBullet(0);
  EXPECT_EQ(step(), (Entries{"bullet:wall", "wall:bullet"}));
  EXPECT_EQ(step(), Entries{});
}

TEST_F(ContactFixture, TwoSolidCollidersNeverMakeAContact) {
  bullet->isTrigger = false;
  moveBullet(0);
  EXPECT_EQ(step(2), Entries{});
}

TEST_F(ContactFixture, DisabledOrInactiveCollidersNeverContactUntilTheyComeBack) {
  moveBullet(0);
  wall->setEnabled(false);
  EXPECT_EQ(step(2), Entries{});
  wall->setEnabled(true);
  // The wall is enabled again first, so from here only the bullet's inactive object holds the
  // contact back.
  bullet->gameObject().SetActive(false);
  EXPECT_EQ(step(2), Entries{});
  bullet->gameObject().SetActive(true);
  EXPECT_EQ(step(), (Entries{"bullet:wall", "wall:bullet"}));
  // Switching off ends the contact; switching on while overlapping begins a new one.
  bullet->setEnabled(false);
  EXPECT_EQ(step(), Entries{});
  bullet->setEnabled(true);
  EXPECT_EQ(step(), (Entries{"bullet:wall", "wall:bullet"}));
}

TEST_F(ContactFixture, ObjectMarkedForDestructionMakesNoContact) {
  moveBullet(0);
  w.Destroy(&wall->gameObject());
  // The query is made before any frame runs, so the mark alone must already exclude the wall.
  EXPECT_TRUE(w.physics().beginContacts().empty());
  EXPECT_EQ(step(), Entries{});
  // A new collider in the same place is a new pair.
  GameObject* again = ContactPlace(w, "wall2", {0, 0, 0});
  again->AddComponent<BoxCollider>();
  // The new wall carries no ContactLog, so only the bullet's side writes an entry.
  EXPECT_EQ(step(), (Entries{"bullet:wall2"}));
}

TEST_F(ContactFixture, ContactFollowsAParentThatMoves) {
  GameObject* holder = ContactPlace(w, "holder", {-5, 0, 0});
  bullet->transform().SetParent(&holder->transform(), false);
  // Puts the bullet exactly on the holder, at x = -5, so that moving the holder alone brings it
  // into contact.
  bullet->transform().setLocalPosition({0, 0, 0});
  EXPECT_EQ(step(), Entries{});
  // The bullet follows to x = 0.6 and reaches back to 0.35, inside the wall's face at 0.5,
  // although its own transform was not set.
  holder->transform().setPosition({0.6f, 0, 0});
  EXPECT_EQ(step(), (Entries{"bullet:wall", "wall:bullet"}));
}

}  // namespace
