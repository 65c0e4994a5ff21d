// Mirror presses through the main camera and quarter turns: a press anywhere on a mirror's cell
// turns that mirror and no other, in each of its four facings; the press areas stay out of the
// aim line's way.
#include <gtest/gtest.h>

#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/LineRenderer.h"
#include "engine/Tween.h"
#include "game/BoardFrame.h"
#include "game/BoardPrefab.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

using game::BoardPrefab;

class Mirrors : public GameFixture {
 protected:
  // Four mirrors side by side, one of each facing (NE, SE / SW, NW), a wall beside the last.
  void SetUp() override {
    Register({MapBoard({"E....", ".LF..", ".7J#.", ".....", "..^.."})});
    world->LoadSceneNow(game::kSceneGame);
    Step(2);
    for (int i = 0; i < 4; ++i) {
      mirrors.push_back(Find(BoardPrefab::MirrorName(i)));
      start.push_back(Plate(i).transform().rotation());
    }
    click = Find("AudioManager")->GetComponent<engine::AudioSource>();
  }
  engine::GameObject& Plate(int i) const { return *BoardPrefab::Plate(*mirrors[static_cast<size_t>(i)]); }
  void WaitForTurns() {
    for (int f = 0; f < 60; ++f) {
      bool any = false;
      for (int i = 0; i < 4; ++i)
        any = any || engine::Tween::IsRotating(Plate(i));
      if (!any)
        return;
      Step();
    }
  }
  // Angle each plate turned since the last call.
  std::vector<float> TurnedSinceLast() {
    std::vector<float> out;
    for (int i = 0; i < 4; ++i) {
      engine::Quat now = Plate(i).transform().rotation();
      out.push_back(engine::Angle(start[static_cast<size_t>(i)], now));
      start[static_cast<size_t>(i)] = now;
    }
    return out;
  }

  std::vector<engine::GameObject*> mirrors;
  std::vector<engine::Quat> start;
  engine::AudioSource* click = nullptr;
};

TEST_F(Mirrors, APressAnywhereOnTheCellTurnsThatMirrorAloneInEveryFacing) {
  struct Spot {
    const char* where;
    float fx, fz;
  };
  const Spot spots[] = {{"drawn centre", 0, 0},
                        {"north-east corner", 0.46f, 0.46f},
                        {"south-east corner", 0.46f, -0.46f},
                        {"south-west corner", -0.46f, -0.46f},
                        {"north-west corner", -0.46f, 0.46f},
                        {"north edge", 0, 0.48f}};
  int presses = 0;
  // Each mirror is pressed on each spot; the presses turn it through all four facings.
  for (int m = 0; m < 4; ++m)
    for (const Spot& s : spots) {
      PressWorld(BoardPrefab::CellPoint(*mirrors[static_cast<size_t>(m)], s.fx, s.fz));
      WaitForTurns();
      ++presses;
      const std::vector<float> turned = TurnedSinceLast();
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(turned[static_cast<size_t>(i)], i == m ? 90.0f : 0.0f, 0.05f)
            << "press on the " << s.where << " of mirror " << m << ", mirror " << i;
      EXPECT_EQ(click->playCount(), presses) << s.where << " of mirror " << m;
    }
}

TEST_F(Mirrors, PressesOnEmptySpaceOrAWallTurnNothing) {
  const game::Board& board = Manager()->board()->GetComponent<game::BoardFrame>()->board;
  PressWorld(BoardPrefab::CellCenter(board, {4, 0}) + engine::Vec3{0, 0.5f, 0});
  PressWorld(Find("Wall_0")->transform().position() + engine::Vec3{0, 0.5f, 0});
  // Just past the cell of the mirror beside the wall, on the wall.
  PressWorld(BoardPrefab::CellPoint(*mirrors[3], 0.53f, 0));
  Step(30);
  for (float t : TurnedSinceLast())
    EXPECT_NEAR(t, 0, 0.01f);
  EXPECT_EQ(click->playCount(), 0);
}

TEST_F(Mirrors, AMirrorHiddenBehindAnotherColliderDoesNotTurn) {
  engine::GameObject* cover = world->CreateObject("Cover");
  cover->transform().setPosition(BoardPrefab::TapPoint(*mirrors[0]) + engine::Vec3{0, 3, 0});
  cover->AddComponent<engine::BoxCollider>()->size = {0.6f, 0.2f, 0.6f};
  Step();
  PressWorld(BoardPrefab::TapPoint(*mirrors[0]));
  Step(30);
  EXPECT_NEAR(TurnedSinceLast()[0], 0, 0.01f);
  EXPECT_EQ(click->playCount(), 0);
}

TEST_F(Mirrors, APressOnTheOverlayDoesNotReachTheMirrorBeneath) {
  auto* b = Find(game::names::kMenuButton)->GetComponent<engine::UIButton>();
  b->rect = {0, 0, 1, 1};  // the whole screen, over every mirror
  b->RemoveAllListeners();
  PressWorld(BoardPrefab::TapPoint(*mirrors[0]));
  Step(30);
  EXPECT_NEAR(TurnedSinceLast()[0], 0, 0.01f);
  EXPECT_EQ(click->playCount(), 0);
}

TEST_F(Mirrors, FourQuarterTurnsBringItBack) {
  for (int i = 1; i <= 4; ++i) {
    PressWorld(BoardPrefab::TapPoint(*mirrors[1]));
    WaitForTurns();
  }
  const engine::Quat now = Plate(1).transform().rotation();
  TurnedSinceLast();
  EXPECT_NEAR(engine::Angle(now, start[1]), 0, 0.05f);
  EXPECT_EQ(click->playCount(), 4);
}

TEST_F(Mirrors, HoldingThePointerDownTurnsOnlyOnce) {
  const engine::Vec3 p = engine::Camera::main(*world)->WorldToScreenPoint(BoardPrefab::TapPoint(*mirrors[2]));
  world->input().pushPointerDown({p.x, p.y});
  Step(60);
  EXPECT_NEAR(TurnedSinceLast()[2], 90, 0.01f);
  EXPECT_EQ(click->playCount(), 1);
}

// The aim line and the bullets look past the press areas: the line from the shooter crosses
// the press area of the mirror in its way and bounces off the plate at the cell's middle.
class MirrorsInTheLine : public GameFixture {};

TEST_F(MirrorsInTheLine, TheAimLineBouncesOffThePlateNotThePressArea) {
  Register({MapBoard({"..FE.", ".....", "..^.."})});
  world->LoadSceneNow(game::kSceneGame);
  Step(3);
  const engine::LineRenderer* line = Find("Shooter")->GetComponent<engine::LineRenderer>();
  ASSERT_GE(line->positionCount(), 3);
  const engine::Vec3 pivot = Find(BoardPrefab::MirrorName(0))->transform().position();
  EXPECT_NEAR(line->GetPosition(1).x, pivot.x, 1e-3f);
  EXPECT_NEAR(line->GetPosition(1).z, pivot.z, 1e-3f);
  // Off the mirror onto the enemy east of it: the shoot button comes up, a bullet kills.
  Step(60);
  ASSERT_TRUE(Manager()->ShootBtn->activeSelf());
  PressButton(game::names::kShootButton);
  Step(150);
  EXPECT_EQ(world->CountActiveWithTag(game::kTagEnemy), 0);
}

}  // namespace
}  // namespace gametest
