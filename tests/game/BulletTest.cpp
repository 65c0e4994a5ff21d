// Bullet flight, ricochet and kill.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/World.h"
#include "game/Bullet.h"
#include "game/BulletFlight.h"
#include "game/ExplosionEffect.h"
#include "game/GameConstants.h"
#include "game/Templates.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using engine::Vec3;

// A bare world with one bullet (speed 5) and walls placed by the test.
class Flight : public ::testing::Test {
 protected:
  // Size is in full edge lengths, so the face towards the bullet lies half a depth before the
  // centre. The default layer is one the bullet's mask covers; a test that wants the wall ignored
  // passes another.
  engine::GameObject* Wall(Vec3 center, Vec3 size, int layer = game::kLayerBoard) {
    auto* o = world.CreateObject("Wall");
    o->setLayer(layer);
    o->transform().setPosition(center);
    o->AddComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  // Angles are pitch, yaw and roll in degrees; with no turn the bullet heads along +z.
  game::Bullet* Fire(Vec3 at, Vec3 euler) {
    auto* o = world.CreateObject("Bullet");
    o->setLayer(game::kLayerBullet);
    o->transform().setPositionAndRotation(at, engine::Quat::Euler(euler));
    auto* b = o->AddComponent<game::Bullet>();
    b->CollisionMask = game::kBulletCollisionMask;
    return b;
  }
  engine::World world;
};

// The bullet moves first and looks ahead afterwards: from 0.1 the ray ends at 0.1 + 0.11 = 0.21. A
// face at 0.205 is inside that and turns the bullet; one at 0.215 is just outside and must not.
TEST_F(Flight, OnlyASurfaceWithinOneFramesTravelPlusAHundredthTurnsTheBullet) {
  // Speed 5 at 0.02 s: 0.1 per frame, so the ray reaches 0.11 past the new position.
  struct Case {
    float face;  // distance of the wall's face from the start
    bool turned;
  };
  const Case cases[] = {{0.205f, true}, {0.215f, false}, {0.3f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    engine::World fresh;
    auto* wall = fresh.CreateObject("Wall");
    wall->transform().setPosition({0, 0, c.face + 0.5f});
    wall->AddComponent<engine::BoxCollider>()->size = {4, 4, 1};
    auto* o = fresh.CreateObject("Bullet");
    o->setLayer(game::kLayerBullet);
    auto* b = o->AddComponent<game::Bullet>();
    b->CollisionMask = game::kBulletCollisionMask;
    fresh.Step(kFrame);
    EXPECT_NEAR(o->transform().position().z, 0.1f, 1e-5f);  // moved, never onto the surface
    const Vec3 f = o->transform().forward();
    EXPECT_NEAR(f.z, c.turned ? -1.0f : 1.0f, 1e-4f);
  }
}

// The near face is at 0.7 - 0.5 = 0.2. The first frame ends at 0.1 with the face within the ray,
// so the second frame already flies back to about 0.
TEST_F(Flight, ARightAngleHitSendsItBackAndTheNextFrameMovesAlongTheNewHeading) {
  Wall({0, 0, 0.7f}, {4, 4, 1});
  game::Bullet* b = Fire({}, {});
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_NEAR(b->transform().forward().z, -1, 1e-4f);
  const float z = b->transform().position().z;
  world.Step(kFrame);
  EXPECT_NEAR(b->transform().position().z, z - 0.1f, 1e-4f);
}

// The wall spans z 0.2 to 0.4, and ten frames of 0.1 carry the bullet through it to 1.0.
TEST_F(Flight, ColliderOutsideTheMaskNeverTurnsIt) {
  Wall({0, 0, 0.3f}, {4, 4, 0.2f}, game::kLayerEnemy);
  game::Bullet* b = Fire({}, {});
  for (int i = 0; i < 10; ++i)
    world.Step(kFrame);
  EXPECT_NEAR(b->transform().forward().z, 1, 1e-5f);
  EXPECT_NEAR(b->transform().position().z, 1.0f, 1e-4f);
}

TEST_F(Flight, APitchedShotFliesStraightUntilTheFirstBounceAndIsLevelAfterwards) {
  // A slanted wall ahead: pitched 20 degrees down, the bullet meets it at x = 3.
  auto* wall = Wall({3, 0, 0}, {1, 40, 40});
  (void)wall;
  // The yaw of 90 points it at the wall, whose near face is at x = 2.5. Ten degrees of pitch leave
  // about 0.0985 of x per frame, so the bounce comes near frame 25 and the 41 frames run here
  // include some level flight back.
  game::Bullet* b = Fire({0, 0, 0}, {10, 90, 5});  // pitched down, rolled, heading +x
  const Vec3 dir = b->transform().forward();
  world.Step(kFrame);
  const Vec3 p1 = b->transform().position();
  EXPECT_NEAR(p1.x, dir.x * 0.1f, 1e-4f);
  EXPECT_NEAR(p1.y, dir.y * 0.1f, 1e-4f);
  for (int i = 0; i < 40; ++i)
    world.Step(kFrame);
  const Vec3 e = b->transform().eulerAngles();
  EXPECT_NEAR(std::fmod(e.x + 360.0f, 360.0f), 0, 1e-3f);
  EXPECT_NEAR(std::fmod(e.z + 360.0f, 360.0f), 0, 1e-3f);
  EXPECT_NEAR(b->transform().forward().y, 0, 1e-5f);
  EXPECT_LT(b->transform().forward().x, 0);  // sent back off the wall
}

// The flight step flies its own world's bullets, all in one go, with the outcome each would have
// alone; a bullet that is destroyed leaves it.
TEST(FlightStep, FliesItsWorldsBulletsAsTheyWouldFlyAloneAndDropsDestroyedOnes) {
  struct Range {
    engine::World world;
    std::vector<game::Bullet*> bullets;
    explicit Range(bool withStep) {
      if (withStep)
        world.CreateObject("BulletFlight")->AddComponent<game::BulletFlight>();
      auto* wall = world.CreateObject("Wall");
      wall->setLayer(game::kLayerBoard);
      // The near face is at z = 1.05 - 0.25 = 0.8, and the 20 wide wall still stands in front of
      // the bullets that fly off sideways.
      wall->transform().setPosition({0, 0, 1.05f});
      wall->AddComponent<engine::BoxCollider>()->size = {20, 4, 0.5f};
      for (float x : {-2.0f, 0.0f, 2.0f}) {
        auto* o = world.CreateObject("Bullet");
        o->setLayer(game::kLayerBullet);
        // Yaws of -40, 0 and 40 degrees fan the bullets outwards. The straight one turns after
        // about 7 frames and the slanted ones, gaining 0.077 of z per frame, after about 10, so 30
        // frames cover every bounce.
        o->transform().setPositionAndRotation({x, 0, 0}, engine::Quat::Euler(0, 20 * x, 0));
        auto* b = o->AddComponent<game::Bullet>();
        b->CollisionMask = game::kBulletCollisionMask;
        bullets.push_back(b);
      }
    }
  };
  Range together(true), alone(false);
  for (int frame = 0; frame < 30; ++frame) {
    together.world.Step(kFrame);
    alone.world.Step(kFrame);
  }
  for (size_t i = 0; i < together.bullets.size(); ++i) {
    const Vec3 a = together.bullets[i]->transform().position();
    const Vec3 b = alone.bullets[i]->transform().position();
    EXPECT_NEAR(a.x, b.x, 1e-5f) << i;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << i;
    // Guards the comparison above: two bullets that both missed the wall would agree as well.
    EXPECT_LT(together.bullets[i]->transform().forward().z, 0) << "bullet " << i << " bounced";
  }
  auto flight = game::BulletFlight::In(together.world);
  ASSERT_TRUE(flight);
  EXPECT_EQ(flight->bulletCount(), 3u);
  EXPECT_FALSE(game::BulletFlight::In(alone.world));
  // Two frames pass before the count, so the step need not drop the bullet at once.
  together.world.Destroy(&together.bullets[1]->gameObject());
  together.world.Step(kFrame);
  together.world.Step(kFrame);
  EXPECT_EQ(flight->bulletCount(), 2u);
}

// The result is a yaw in degrees, 0 along +z and 90 along +x. Height is ignored: {1, 0.7, 1} gives
// 45 just as {1, 0, 1} would.
TEST(BulletHeading, PointsAlongTheHorizontalPartOfTheReflection) {
  struct Case {
    Vec3 r;
    float yaw;
  };
  const Case cases[] = {
      {{1, 0, 0}, 90}, {{0, 0, 1}, 0}, {{-1, 0, 0}, 270}, {{0, 0, -1}, 180}, {{1, 0.7f, 1}, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    float yaw = std::fmod(game::Bullet::HeadingOf(c.r) + 360.0f, 360.0f);
    EXPECT_NEAR(yaw, c.yaw, 1e-3f);
  }
}

// The heading the bullet takes after a bounce turns it back onto the direction it came from: the
// game's formula undoes the engine's Euler turn for every yaw.
TEST(BulletHeading, UndoesTheEngineYawTurn) {
  // The yaws reach into all four quadrants, where a swapped axis or lost sign would show. Vectors
  // are compared rather than angles, so 300 and -60 count as the same heading.
  for (float yaw : {0.0f, 10.0f, 45.0f, 90.0f, 160.0f, 200.0f, 300.0f}) {
    SCOPED_TRACE(yaw);
    const Vec3 r = engine::Quat::Euler(0, yaw, 0) * Vec3::forward();
    const Vec3 again = engine::Quat::Euler(0, game::Bullet::HeadingOf(r), 0) * Vec3::forward();
    EXPECT_NEAR(again.x, r.x, 1e-4f);
    EXPECT_NEAR(again.y, r.y, 1e-4f);
    EXPECT_NEAR(again.z, r.z, 1e-4f);
  }
}

// Kills in the level scene: a bullet fired at one enemy straight ahead.
class Kill : public GameFixture {
 protected:
  void SetUp() override {
    Register({MapBoard({"E....", ".....", ".....", "..E..", ".....", "..^.."})});
    world->LoadSceneNow(game::kSceneGame);
    Step();
    Manager()->ShootBtn->SetActive(true);
    // Index 1 relies on enemies being found in map order: 0 is the corner one, 1 stands in the
    // shooter's column.
    target = world->FindGameObjectsWithTag(game::kTagEnemy)[1];
  }
  // Does not look at destroyed(), so an object counts until the world takes it off its list.
  int Count(const std::string& name) {
    int n = 0;
    for (auto* o : world->objects())
      if (o->name() == name)
        ++n;
    return n;
  }
  engine::GameObject* target = nullptr;
};

TEST_F(Kill, TouchingALiveEnemyKillsItOnceAndEndsTheBullet) {
  auto* kill = Find("AudioManager2")->GetComponent<engine::AudioSource>();
  Manager()->Shoot();
  for (int i = 0; i < 60 && Count("Bullet") > 0; ++i)
    Step();
  EXPECT_EQ(Count("Bullet"), 0);
  EXPECT_TRUE(target->GetComponent<engine::Animator>()->GetBool("die"));
  EXPECT_EQ(kill->playCount(), 1);
  EXPECT_FALSE(target->GetComponent<engine::CapsuleCollider>()->enabled());
  EXPECT_EQ(target->tag(), game::kTagUntagged);
  EXPECT_FALSE(Manager()->ShootBtn->activeSelf());
  ASSERT_EQ(Count("Explosion"), 1);
  for (auto* o : world->objects()) {
    if (o->name() == "Explosion") {
      EXPECT_EQ(o->transform().parent(), nullptr);
    }
  }
  // The other enemy is untouched.
  EXPECT_EQ(world->CountActiveWithTag(game::kTagEnemy), 1);
}

TEST_F(Kill, TouchingAKilledEnemyOrAWallChangesNothing) {
  // KillByHand leaves the animator alone, so a "die" set later could come only from the bullet.
  KillByHand(*target);
  auto* kill = Find("AudioManager2")->GetComponent<engine::AudioSource>();
  Manager()->ShootBtn->SetActive(true);
  Manager()->Shoot();
  Step(60);  // passes the dead enemy and bounces off the border
  EXPECT_EQ(Count("Bullet"), 1);
  EXPECT_EQ(kill->playCount(), 0);
  EXPECT_FALSE(target->GetComponent<engine::Animator>()->GetBool("die"));
  EXPECT_TRUE(Manager()->ShootBtn->activeSelf());
  EXPECT_EQ(Count("Explosion"), 0);
}

TEST_F(Kill, TheExplosionRemovesItselfOnceItHasPlayed) {
  Manager()->Shoot();
  for (int i = 0; i < 60 && Count("Explosion") == 0; ++i)
    Step();
  ASSERT_EQ(Count("Explosion"), 1);
  engine::GameObject* boom = nullptr;
  for (auto* o : world->objects())
    if (o->name() == "Explosion")
      boom = o;
  const float duration = boom->GetComponent<game::ExplosionEffect>()->duration;
  // The cast drops the fraction, and the two extra frames cover it and the removal; a duration of
  // 0.5, say, gives 25 + 2 = 27.
  Step(static_cast<int>(duration / kFrame) + 2);
  EXPECT_EQ(Count("Explosion"), 0);
}

}  // namespace
}  // namespace gametest
