// Mirror presses through the main camera and quarter turns.
#include <gtest/gtest.h>

#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/Tween.h"
#include "game/BoardFrame.h"
#include "game/BoardPrefab.h"
#include "tests/game/GameFixture.h"

namespace gametest {
namespace {

class Mirrors : public GameFixture {
 protected:
  void SetUp() override {
    Register({MapBoard({"E.#..", ".....", "..L..", ".....", "..^.."})});
    world->LoadSceneNow(game::kSceneGame);
    Step(2);
    mirror = Find("Mirror_0");
    click = Find("AudioManager")->GetComponent<engine::AudioSource>();
    start = mirror->transform().rotation();
  }
  void WaitForTurn() {
    for (int i = 0; i < 60 && engine::Tween::IsRotating(*mirror); ++i)
      Step();
  }
  float TurnedBy() const { return engine::Angle(start, mirror->transform().rotation()); }

  engine::GameObject* mirror = nullptr;
  engine::AudioSource* click = nullptr;
  engine::Quat start;
};

TEST_F(Mirrors, APressOnTheMirrorTurnsItAQuarterWithOneClick) {
  PressWorld(game::BoardPrefab::TapPoint(*mirror));
  WaitForTurn();
  EXPECT_NEAR(TurnedBy(), 90, 0.01f);
  EXPECT_EQ(click->playCount(), 1);
}

TEST_F(Mirrors, PressesOnEmptySpaceOrAWallTurnNothing) {
  PressWorld(
      game::BoardPrefab::CellCenter(Manager()->board()->GetComponent<game::BoardFrame>()->board, {0, 3}));
  PressWorld(Find("Wall_0")->transform().position());
  Step(30);
  EXPECT_NEAR(TurnedBy(), 0, 0.01f);
  EXPECT_EQ(click->playCount(), 0);
}

TEST_F(Mirrors, AMirrorHiddenBehindAnotherColliderDoesNotTurn) {
  engine::GameObject* cover = world->CreateObject("Cover");
  cover->transform().setPosition(game::BoardPrefab::TapPoint(*mirror) + engine::Vec3{0, 3, 0});
  cover->AddComponent<engine::BoxCollider>()->size = {2, 0.2f, 2};
  Step();
  PressWorld(game::BoardPrefab::TapPoint(*mirror));
  Step(30);
  EXPECT_NEAR(TurnedBy(), 0, 0.01f);
  EXPECT_EQ(click->playCount(), 0);
}

TEST_F(Mirrors, FourQuarterTurnsBringItBack) {
  for (int i = 1; i <= 4; ++i) {
    PressWorld(game::BoardPrefab::TapPoint(*mirror));
    WaitForTurn();
    const float expected[] = {0, 90, 180, 90, 0};  // angle between the two rotations
    EXPECT_NEAR(TurnedBy(), expected[i], 0.05f) << i;
  }
  EXPECT_EQ(click->playCount(), 4);
}

TEST_F(Mirrors, HoldingThePointerDownTurnsOnlyOnce) {
  const engine::Vec3 p = engine::Camera::main()->WorldToScreenPoint(game::BoardPrefab::TapPoint(*mirror));
  world->input().pushPointerDown({p.x, p.y});
  Step(60);
  EXPECT_NEAR(TurnedBy(), 90, 0.01f);
  EXPECT_EQ(click->playCount(), 1);
}

}  // namespace
}  // namespace gametest
