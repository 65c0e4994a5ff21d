// Rotation conventions: left-handed, y up, Euler angles applied z, then x, then y.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "tests/engine/ExpectNear.h"

using namespace engine;

// Pins the engine's rotation conventions and then the code built on them: Euler conversion,
// parenting, movement in an object's own space, and timed turns. Most expectations follow from one
// fact, that a yaw of 90 degrees turns +z onto +x. Rotations are compared by the angle between
// them, not by components. The tween tests advance the world in fixed frames, because a turn makes
// its progress there.
TEST(Heading, YawTurnsForwardOntoSinCos) {
  for (float yaw : {0.0f, 30.0f, 90.0f, 135.0f, 180.0f, 270.0f, -45.0f}) {
    Vec3 f = Quat::Euler(0, yaw, 0) * Vec3::forward();
    float r = yaw * kDeg2Rad;
    ExpectNear(f, {std::sin(r), 0, std::cos(r)});
  }
}

TEST(Rotation, EulerOrderIsZThenXThenY) {
  Quat q = Quat::Euler(90, 90, 0);
  // z first (nothing), x by 90 turns forward to -y, y by 90 leaves -y alone.
  ExpectNear(q * Vec3::forward(), {0, -1, 0});
  // up: x by 90 turns it to +z, then y by 90 turns +z to +x.
  ExpectNear(q * Vec3::up(), {1, 0, 0});
  // At an x angle of 90 the y and z turns share an axis, so different angles can describe this
  // rotation; the angles must only rebuild it.
  Quat back = Quat::Euler(q.eulerAngles());
  EXPECT_LT(Angle(q, back), 0.01f);
}

TEST(Rotation, EulerAnglesRoundTrip) {
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 270, 0}, Vec3{350, 5, 180}, Vec3{45, 0, 90}}) {
    Quat q = Quat::Euler(e);
    EXPECT_LT(Angle(q, Quat::Euler(q.eulerAngles())), 0.01f) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(TransformHierarchy, ParentAndDetachKeepWorldPose) {
  World w;
  GameObject* parent = w.CreateObject("p");
  parent->transform().setPosition({5, 0, 0});
  parent->transform().setRotation(Quat::Euler(0, 90, 0));
  GameObject* child = w.CreateObject("c");
  child->transform().setPosition({5, 0, 2});
  child->transform().SetParent(&parent->transform());
  ExpectNear(child->transform().position(), {5, 0, 2});
  // The child lies 2 along world z from the parent, whose yaw of 90 turns its own x axis onto
  // world -z; the local offset is therefore -2 on x.
  ExpectNear(child->transform().localPosition(), {-2, 0, 0});
  parent->transform().setPosition({0, 0, 0});
  ExpectNear(child->transform().position(), {0, 0, 2});
  child->transform().SetParent(nullptr);
  // A detached child must ignore this move.
  parent->transform().setPosition({9, 9, 9});
  ExpectNear(child->transform().position(), {0, 0, 2});
  EXPECT_LT(Angle(child->transform().rotation(), Quat::identity()), 0.01f)
      << "parenting kept its world rotation";
}

TEST(TransformHierarchy, TranslateInSelfSpaceFollowsHeading) {
  World w;
  GameObject* o = w.CreateObject("o");
  o->transform().setRotation(Quat::Euler(0, 90, 0));
  o->transform().Translate({0, 0, 2});
  ExpectNear(o->transform().position(), {2, 0, 0});
}

TEST(TweenRotate, FourQuarterTurnsReturnToTheStartAndLandExactly) {
  World w;
  GameObject* m = w.CreateObject("mirror");
  m->transform().setRotation(Quat::Euler(0, 30, 0));
  Quat start = m->transform().rotation();
  for (int i = 1; i <= 4; ++i) {
    // The amount is in full turns, so 0.25 is 90 degrees. The 0.5 seconds take 25 frames of 0.02,
    // and 40 frames leave room for the turn to finish.
    Tween::RotateBy(*m, {0, 0.25f, 0}, 0.5f);
    for (int f = 0; f < 40; ++f)
      w.Step(0.02f);
    EXPECT_FALSE(Tween::IsRotating(*m));
    EXPECT_LT(Angle(m->transform().rotation(), Quat::Euler(0, 30 + 90.0f * i, 0)), 0.01f) << i;
  }
  EXPECT_LT(Angle(m->transform().rotation(), start), 0.01f);
}

TEST(TweenRotate, SecondTurnDuringARunningOneExtendsItsTarget) {
  World w;
  GameObject* m = w.CreateObject("mirror");
  Tween::RotateBy(*m, {0, 0.25f, 0}, 0.5f);
  // Ten frames cover 0.2 of the 0.5 seconds, so the second call arrives in mid-turn. The end must
  // be 90 + 90 = 180 degrees, not 90 from wherever the mirror then stood.
  for (int f = 0; f < 10; ++f)
    w.Step(0.02f);
  Tween::RotateBy(*m, {0, 0.25f, 0}, 0.5f);
  for (int f = 0; f < 40; ++f)
    w.Step(0.02f);
  EXPECT_LT(Angle(m->transform().rotation(), Quat::Euler(0, 180, 0)), 0.01f);
}
