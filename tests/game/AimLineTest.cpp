// The aim line: its points and length budget, what ends it, and the aim time that shows the
// shoot button.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/World.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/Reflection.h"

namespace gametest {
namespace {

using engine::Vec3;

class AimLine : public ::testing::Test {
 protected:
  AimLine() {
    // A level manager that never starts: it only lends its shoot button.
    auto* gmObject = world.CreateObject("GameManager");
    gm = gmObject->AddComponent<game::GameManager>();
    gm->setEnabled(false);
    button = world.CreateObject("ShootButton");
    button->SetActive(false);
    gm->ShootBtn = button->handle();
    auto* aimObject = world.CreateObject("Aim");
    line = aimObject->AddComponent<engine::LineRenderer>();
    aim = aimObject->AddComponent<game::Reflection>();
    aim->relections = 5;
    aim->maxLength = 10;
  }
  engine::GameObject* Box(const std::string& tag, Vec3 center, Vec3 size, float yaw = 0) {
    auto* o = world.CreateObject(tag);
    o->setTag(tag);
    o->transform().setPositionAndRotation(center, engine::Quat::Euler(0, yaw, 0));
    o->AddComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  engine::GameObject* Enemy(Vec3 at) {
    auto* o = world.CreateObject("Enemy");
    o->setTag(game::kTagEnemy);
    o->transform().setPosition(at);
    o->AddComponent<engine::CapsuleCollider>()->radius = 0.3f;
    return o;
  }
  float LineLength() const {
    float sum = 0;
    for (int i = 1; i < line->positionCount(); ++i)
      sum += engine::Distance(line->GetPosition(i - 1), line->GetPosition(i));
    return sum;
  }
  void Step(float dt = 0.02f) { world.Step(dt); }

  engine::World world;
  game::GameManager* gm = nullptr;
  engine::GameObject* button = nullptr;
  engine::LineRenderer* line = nullptr;
  game::Reflection* aim = nullptr;
};

TEST_F(AimLine, NoCastsLeavesOnlyTheStartPointAndNeverOffersAShot) {
  Enemy({0, 0, 3});
  for (int n : {0, -3}) {
    aim->relections = n;
    for (int i = 0; i < 80; ++i)
      Step();
    EXPECT_EQ(line->positionCount(), 1);
    EXPECT_EQ(aim->elapsed, 0);
    EXPECT_FALSE(button->activeSelf());
  }
}

TEST_F(AimLine, AWallEndsTheLineWithTwoPointsAndAddsNoAimTime) {
  Box(game::kTagUntagged, {0, 0, 4.5f}, {4, 1, 1});
  Step();
  ASSERT_EQ(line->positionCount(), 2);
  EXPECT_NEAR(line->GetPosition(1).z, 4, 1e-4f);
  EXPECT_EQ(aim->elapsed, 0);
}

TEST_F(AimLine, AimingAtNothingRunsOutTheBudgetAndRepeatsTheEndPoint) {
  Step();
  ASSERT_EQ(line->positionCount(), 6);  // one point per pass, plus the start
  for (int i = 1; i < 6; ++i)
    EXPECT_NEAR(line->GetPosition(i).z, 10, 1e-4f);
  EXPECT_NEAR(LineLength(), 10, 1e-4f);
}

TEST_F(AimLine, MirrorChainBouncesAndEndsInSpaceAtExactlyTheRemainingLength) {
  // Forward (+z) to a mirror at z 3 that sends the line to +x, then one at x 4 that sends it back
  // to +z: 3 + 4 used, 3 left, ending in empty space.
  Box(game::kTagMirror, {0, 0, 3}, {1.4f, 1, 0.01f}, 135);
  Box(game::kTagMirror, {4, 0, 3}, {1.4f, 1, 0.01f}, 315);
  Step();
  ASSERT_EQ(line->positionCount(), 6);
  EXPECT_NEAR(line->GetPosition(1).z, 3, 0.02f);
  EXPECT_NEAR(line->GetPosition(2).x, 4, 0.02f);
  const Vec3 end = line->GetPosition(3);
  EXPECT_NEAR(end.x, 4, 0.02f);
  EXPECT_NEAR(end.z, 6, 0.03f);
  EXPECT_EQ(line->GetPosition(4), end);
  EXPECT_NEAR(LineLength(), 10, 1e-3f);
}

TEST_F(AimLine, MoreMirrorsThanCastsCutsTheLineAtTheLastCast) {
  aim->relections = 2;
  Box(game::kTagMirror, {0, 0, 3}, {1.4f, 1, 0.01f}, 135);
  Box(game::kTagMirror, {4, 0, 3}, {1.4f, 1, 0.01f}, 315);
  Enemy({4, 0, 5});
  for (int i = 0; i < 100; ++i)
    Step();
  EXPECT_EQ(line->positionCount(), 3);
  EXPECT_EQ(aim->elapsed, 0);  // the enemy is one cast too far
  EXPECT_LE(LineLength(), 10.0f);
}

TEST_F(AimLine, AimTimeCountsFixedStepsAndMustExceedTheAimTime) {
  // A frame of 0.5 s counts as one fixed step of 0.25: the sum is 1.0 after four frames (not
  // above 1) and 1.25 after five.
  world.time().fixedDeltaTime = 0.25f;
  Box(game::kTagMirror, {0, 0, 3}, {1.4f, 1, 0.01f}, 135);
  Enemy({4, 0, 3});
  for (int i = 0; i < 4; ++i)
    Step(0.5f);
  EXPECT_FLOAT_EQ(aim->elapsed, 1.0f);
  EXPECT_FALSE(button->activeSelf());
  Step(0.5f);
  EXPECT_TRUE(button->activeSelf());
  EXPECT_EQ(aim->elapsed, 0);
  // Hidden again (a kill does that): a fresh sum above 1 is needed.
  button->SetActive(false);
  for (int i = 0; i < 4; ++i)
    Step(0.5f);
  EXPECT_FALSE(button->activeSelf());
  Step(0.5f);
  EXPECT_TRUE(button->activeSelf());
}

TEST_F(AimLine, AimTimeIsKeptWhenTheLineLeavesTheEnemy) {
  world.time().fixedDeltaTime = 0.25f;
  engine::GameObject* wall = Box(game::kTagUntagged, {0, 0, 2}, {4, 1, 0.5f});
  wall->SetActive(false);
  Enemy({0, 0, 5});
  Step();
  Step();
  EXPECT_FLOAT_EQ(aim->elapsed, 0.5f);
  wall->SetActive(true);
  Step();
  Step();
  EXPECT_FLOAT_EQ(aim->elapsed, 0.5f);
  wall->SetActive(false);
  Step();
  Step();
  Step();
  EXPECT_TRUE(button->activeSelf());
}

TEST_F(AimLine, AKilledEnemyAddsNoTimeAndTheLinePassesThroughIt) {
  engine::GameObject* dead = Enemy({0, 0, 3});
  dead->setTag(game::kTagUntagged);
  dead->GetComponent<engine::CapsuleCollider>()->setEnabled(false);
  Box(game::kTagUntagged, {0, 0, 7.5f}, {4, 1, 1});
  for (int i = 0; i < 80; ++i)
    Step();
  ASSERT_EQ(line->positionCount(), 2);
  EXPECT_NEAR(line->GetPosition(1).z, 7, 1e-4f);
  EXPECT_EQ(aim->elapsed, 0);
  EXPECT_FALSE(button->activeSelf());
}

}  // namespace
}  // namespace gametest
