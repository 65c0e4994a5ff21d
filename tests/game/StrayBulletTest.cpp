// Bullets that miss: they stay on the board, bounce off every wall and mirror (also a mirror that
// turns onto them, or a wall they start in), and after a while with no kill Retry calls for
// attention.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/BoardFrame.h"
#include "game/BoardPrefab.h"
#include "game/Bullet.h"
#include "game/BulletFlight.h"
#include "game/GameConstants.h"
#include "game/RetryPulse.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using engine::Vec3;

class StrayBullets : public GameFixture {
 protected:
  std::vector<engine::GameObject*> Bullets() {
    std::vector<engine::GameObject*> out;
    for (auto* o : world->objects())
      if (o->GetComponent<game::Bullet>() && !o->destroyed())
        out.push_back(o);
    return out;
  }
  static bool Turning(const engine::GameObject& o) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
      if (engine::Tween::IsRotating(t->gameObject()))
        return true;
    return false;
  }
  // True when `p` lies inside an enabled box collider of the bullets' layers that stands still
  // (a mirror turning in this frame's tween may sweep over a bullet; the next frame puts it out).
  bool InsideASurface(Vec3 p) {
    for (auto* o : world->objects())
      if (auto* box = o->GetComponent<engine::BoxCollider>(); box && box->isActiveAndEnabled() &&
                                                              o->layer() == game::kLayerBoard &&
                                                              box->ContainsPoint(p) && !Turning(*o))
        return true;
    return false;
  }
  // Checks every bullet this frame: on the board, inside its walls, in no wall or mirror.
  void CheckBullets(float halfWidth, float halfHeight, int frame) {
    for (auto* b : Bullets()) {
      const Vec3 p = b->transform().position();
      ASSERT_LT(std::fabs(p.x), halfWidth) << "frame " << frame << ": a bullet left the board at x " << p.x;
      ASSERT_LT(std::fabs(p.z), halfHeight) << "frame " << frame << ": a bullet left the board at z " << p.z;
      ASSERT_FALSE(InsideASurface(p))
          << "frame " << frame << ": a bullet inside a wall or mirror at " << p.x << ", " << p.z;
    }
  }
  game::RetryPulse* Pulse() { return Find(game::names::kRestartButton)->GetComponent<game::RetryPulse>(); }
};

TEST_F(StrayBullets, OnTheFirstBoardAMirrorTurnedBehindTheShotLeavesEveryBulletOnTheBoardAndRetryPulses) {
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  Register({boards[0]});
  world->LoadSceneNow(game::kSceneGame);
  Step();
  const game::BoardFrame* frame = Manager()->board()->GetComponent<game::BoardFrame>();
  // Inside the border: the playing area is the board's cells.
  const float halfWidth = (frame->width - 2) * 0.5f;
  const float halfHeight = (frame->height - 2) * 0.5f;
  PressWorld(game::BoardPrefab::TapPoint(*Find(game::BoardPrefab::MirrorName(1))));  // the right mirror
  int frames = 0;
  for (; frames < 300 && !Manager()->ShootBtn->activeSelf(); ++frames)
    Step();
  ASSERT_TRUE(Manager()->ShootBtn->activeSelf()) << "the line never rested on the enemy";
  PressButton(game::names::kShootButton);
  Step(4);                                                                           // 0.1 s after the shot
  PressWorld(game::BoardPrefab::TapPoint(*Find(game::BoardPrefab::MirrorName(0))));  // the left mirror
  ASSERT_NE(Pulse(), nullptr);
  EXPECT_FALSE(Pulse()->pulsing());
  // A minute of play, shooting each time the button comes up.
  int shots = 1;
  for (int f = 0; f < 3000; ++f) {
    if (Manager()->ShootBtn->activeSelf()) {
      PressButton(game::names::kShootButton);
      ++shots;
    } else {
      Step();
    }
    CheckBullets(halfWidth, halfHeight, f);
    if (HasFatalFailure())
      return;
  }
  EXPECT_EQ(world->CountActiveWithTag(game::kTagEnemy), 1) << "the turned mirror sends every shot away";
  EXPECT_GT(shots, 1);
  EXPECT_FALSE(Bullets().empty()) << "a missing bullet keeps flying";
  EXPECT_LE(Bullets().size(), game::GameManager::kMaxBulletsInFlight);
  EXPECT_TRUE(Pulse()->pulsing());
}

// The left mirror of the first board turned at every moment of a shot's flight that bends it
// away, at the fixed frame and at window-like frames (a press frame of 0.02 s between them).
// Before the way ahead was cast, a longer frame after a shorter one carried the bullet through the
// right mirror, and a slanted bounce ended in a mirror after about 25 s.
TEST_F(StrayBullets, AMirrorTurnedAtAnyMomentOfTheFlightLetsNoBulletThroughASurface) {
  struct Case {
    float dt;
    int firstDelay, lastDelay;  // frames from the shot to the press on the left mirror
    int frames;                 // flown after the press
  };
  const Case cases[] = {{0.02f, 40, 79, 1300}, {1.0f / 60, 60, 90, 300}, {0.03f, 20, 45, 300}};
  const auto boards = game::BoardLoader::LoadFolder(testsupport::SourceAssetsDir() / "boards");
  Register({boards[0]});
  for (const Case& c : cases) {
    for (int delay = c.firstDelay; delay <= c.lastDelay; ++delay) {
      SCOPED_TRACE("dt " + std::to_string(c.dt) + " delay " + std::to_string(delay));
      world->LoadSceneNow(game::kSceneGame);
      Step(1, c.dt);
      const game::BoardFrame* frame = Manager()->board()->GetComponent<game::BoardFrame>();
      PressWorld(game::BoardPrefab::TapPoint(*Find(game::BoardPrefab::MirrorName(1))));
      for (int f = 0; f < 300 && !Manager()->ShootBtn->activeSelf(); ++f)
        Step(1, c.dt);
      Manager()->Shoot();
      Step(delay, c.dt);
      PressWorld(game::BoardPrefab::TapPoint(*Find(game::BoardPrefab::MirrorName(0))));
      for (int f = 0; f < c.frames; ++f) {
        Step(1, c.dt);
        CheckBullets((frame->width - 2) * 0.5f, (frame->height - 2) * 0.5f, f);
        if (HasFatalFailure())
          return;
      }
    }
  }
}

// A bare world: one bullet (speed 5) and the surfaces a case places.
class FlightGuard : public ::testing::Test {
 protected:
  engine::GameObject* Wall(Vec3 center, Vec3 size, float yaw = 0) {
    auto* o = world.CreateObject("Wall");
    o->transform().setPositionAndRotation(center, engine::Quat::Euler(0, yaw, 0));
    o->AddComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  game::Bullet* Fire(Vec3 at, float yaw) {
    auto* o = world.CreateObject("Bullet");
    o->setLayer(game::kLayerBullet);
    o->transform().setPositionAndRotation(at, engine::Quat::Euler(0, yaw, 0));
    auto* b = o->AddComponent<game::Bullet>();
    b->CollisionMask = game::kBulletCollisionMask;
    return b;
  }
  bool Inside(Vec3 p) {
    for (auto* o : world.objects())
      if (auto* box = o->GetComponent<engine::BoxCollider>(); box && box->ContainsPoint(p))
        return true;
    return false;
  }
  engine::World world;
};

TEST_F(FlightGuard, ABulletFiredInsideAWallLeavesThroughTheNearestFaceTurnedAwayFromIt) {
  struct Case {
    const char* name;
    Vec3 at;
    float yaw;
    float heading;  // world x of the heading once out: +1 east, -1 west
  };
  const Case cases[] = {
      {"heading out of the near face", {0.3f, 0, 0}, 90, 1},
      {"heading in, away from the near face", {0.3f, 0, 0}, -90, 1},
      {"near the west face", {-0.6f, 0, 0.1f}, 90, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto* o : world.objects())
      world.Destroy(o);
    world.Step(kFrame);
    Wall({}, {2, 1, 3});
    game::Bullet* b = Fire(c.at, c.yaw);
    world.Step(kFrame);
    const Vec3 p = b->transform().position();
    EXPECT_FALSE(Inside(p)) << p.x << ", " << p.z;
    EXPECT_NEAR(std::fabs(p.x), 1.0f + game::Bullet::kSkin + 0.1f, 1e-3f);
    EXPECT_NEAR(b->transform().forward().x, c.heading, 1e-4f);
    for (int i = 0; i < 20; ++i)
      world.Step(kFrame);
    EXPECT_FALSE(Inside(b->transform().position()));
  }
}

TEST_F(FlightGuard, ALongFrameAfterAShortOneDoesNotCarryTheBulletThroughAThinPlate) {
  // The short frame looks 0.015 ahead; the long one moves 0.25, past the 0.1 plate.
  Wall({0, 0, 0.1f}, {2, 1, 0.1f});
  game::Bullet* b = Fire({}, 0);
  world.Step(0.001f);
  world.Step(0.05f);
  world.Step(0.05f);
  EXPECT_LT(b->transform().position().z, 0.05f);
  EXPECT_NEAR(b->transform().forward().z, -1, 1e-4f);
}

TEST_F(FlightGuard, APlateTurnedOntoTheBulletPutsItOutOnTheSideItWasOn) {
  // The plate lies along the bullet's path, then turns across it while the bullet is inside its
  // reach: the bullet comes out on its own side, never behind the plate.
  engine::GameObject* plate = Wall({0.3f, 0, 1.0f}, {1.4f, 1, 0.1f}, 90);
  game::Bullet* b = Fire({0, 0, 0.18f}, 0);
  for (int i = 0; i < 8; ++i)
    world.Step(kFrame);                                          // z 0.98, beside the plate
  plate->transform().setRotation(engine::Quat::Euler(0, 0, 0));  // across the path, onto the bullet
  for (int i = 0; i < 30; ++i) {
    world.Step(kFrame);
    EXPECT_LT(b->transform().position().z, 0.95f) << i;
  }
  EXPECT_LT(b->transform().forward().z, 0);
}

}  // namespace
}  // namespace gametest
