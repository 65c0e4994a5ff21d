// What the player sees and hears of the play: the lock-on ring filling over the aim time, the
// shot's sound, trail and ricochet pings, the kill burst above the line, the win panel's sound,
// and a sound for every button press.
#include <gtest/gtest.h>

#include "engine/AudioSource.h"
#include "engine/LineRenderer.h"
#include "game/AimLock.h"
#include "game/BulletTrail.h"
#include "game/Reflection.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

class Feedback : public GameFixture {
 protected:
  void Start(const game::Board& board) {
    Register({board});
    world->LoadSceneNow(game::kSceneGame);
    Step();
  }
  int Plays(const std::string& source) const {
    return Find(source)->GetComponent<engine::AudioSource>()->playCount();
  }
  game::AimLock* Lock() const { return world->FindObjectOfType<game::AimLock>(); }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto* o : world->objects())
      n += o->name() == name && !o->destroyed();
    return n;
  }
};

TEST_F(Feedback, TheLockOnRingFillsOverTheAimTimeAndStaysFullWhileTheShotIsOffered) {
  Start(StraightBoard());
  const auto* ring = Find("AimLock")->GetComponent<engine::LineRenderer>();
  Step(10);
  const float early = Lock()->shown();
  EXPECT_GT(early, 0.1f);
  EXPECT_LT(early, 0.3f);
  EXPECT_GT(ring->positionCount(), 1);
  Step(20);
  EXPECT_GT(Lock()->shown(), early) << "it grows with the aim time";
  Step(30);
  ASSERT_TRUE(Manager()->ShootBtn->activeSelf());
  EXPECT_FLOAT_EQ(Lock()->shown(), 1.0f);
  EXPECT_EQ(ring->positionCount(), game::AimLock::kSegments + 1);
  // The ring lies round the enemy, above the board's top.
  const engine::Vec3 enemy = Find("Enemy_0")->transform().position();
  const engine::Vec3 p = ring->GetPosition(0);
  EXPECT_NEAR(engine::Distance({p.x, 0, p.z}, {enemy.x, 0, enemy.z}), game::AimLock::kRadius, 1e-3f);
  EXPECT_GT(p.y, 0.5f);
}

TEST_F(Feedback, NoRingWhileTheLineMissesEveryEnemy) {
  Start(MapBoard({"E....", ".....", "..^.."}));
  Step(80);
  EXPECT_EQ(Lock()->shown(), 0.0f);
  EXPECT_EQ(Find("AimLock")->GetComponent<engine::LineRenderer>()->positionCount(), 0);
}

TEST_F(Feedback, AShotSoundsLeavesATrailPingsOnEachRicochetAndBurstsAboveTheLine) {
  // Up, off the mirror to the east onto the enemy: one bounce.
  Start(MapBoard({"..FE.", ".....", "..^.."}));
  Step(60);
  ASSERT_TRUE(Manager()->ShootBtn->activeSelf());
  PressButton(game::names::kShootButton);
  EXPECT_EQ(Plays("AudioShoot"), 1);
  EXPECT_EQ(Plays("AudioButton"), 1);
  Step(10);
  ASSERT_EQ(Count("Bullet"), 1);
  const auto* trail = Find("Trail")->GetComponent<engine::LineRenderer>();
  EXPECT_EQ(trail->positionCount(), static_cast<int>(game::BulletTrail::kPoints));
  EXPECT_GT(engine::Distance(trail->GetPosition(0), trail->GetPosition(trail->positionCount() - 1)), 0.3f);
  for (int i = 0; i < 200 && Count("Bullet") > 0; ++i)
    Step();
  EXPECT_EQ(Plays("AudioRicochet"), 1) << "one bounce, off the mirror";
  ASSERT_EQ(Count("Explosion"), 1);
  for (auto* o : world->objects()) {
    if (o->name() == "Explosion") {
      EXPECT_GT(o->transform().position().y, 0.5f) << "the burst floats above the board and its line";
    }
  }
}

TEST_F(Feedback, TheWinPanelSoundsOnce) {
  Start(StraightBoard());
  for (auto* e : world->FindGameObjectsWithTag(game::kTagEnemy))
    KillByHand(*e);
  Step(60);
  ASSERT_TRUE(Find(game::names::kWinPanel));
  Step(60);
  EXPECT_EQ(Plays("AudioWin"), 1);
}

}  // namespace
}  // namespace gametest
