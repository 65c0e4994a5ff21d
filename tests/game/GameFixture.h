// Shared pieces of the gameplay tests: a platform on a temporary data folder with the
// repository's assets, a recording SDK host, a headless world on a portrait screen, small boards
// written as maps, and helpers that press the screen or kill an enemy by hand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adclients/AdSimulator.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBRuntime.h"
#include "tests/support/GamePrinters.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestPlatform.h"

namespace gametest {

inline constexpr float kFrame = 0.02f;

// A board from map rows (see game/BoardLoader.h for the legend).
inline game::Board MapBoard(const std::vector<std::string>& rows, const std::string& file = "test.json",
                            int reflections = 10, float maxLength = 40) {
  std::string doc = "{\"title\":\"t\",\"reflections\":" + std::to_string(reflections) +
                    ",\"max_length\":" + std::to_string(maxLength) + ",\"map\":[";
  for (size_t i = 0; i < rows.size(); ++i)
    doc += (i ? ",\"" : "\"") + rows[i] + "\"";
  return game::BoardLoader::Parse(doc + "]}", file);
}

// One enemy straight ahead of the shooter: won with one shot and no turn.
inline game::Board StraightBoard(const std::string& file = "straight.json") {
  return MapBoard({"..E..", ".....", "..^.."}, file);
}

// Takes an enemy out the way a bullet does (tag and collider), without the bullet.
inline void KillByHand(engine::GameObject& enemy) {
  enemy.setTag(game::kTagUntagged);
  if (auto* c = enemy.GetComponent<engine::CapsuleCollider>())
    c->setEnabled(false);
}

class GameFixture : public ::testing::Test {
 protected:
  // A fresh SDK runtime for each test, whose simulated ad networks answer nothing by themselves
  // (a test may switch them to Threaded); the world goes first, then the runtime, then the platform.
  GameFixture() {
    world = std::make_unique<engine::World>();
    world->setScreenSize(720, 1280);
  }
  ~GameFixture() override { world.reset(); }

  void Register(std::vector<game::Board> boards) {
    game::RegisterScenes(*world,
                         game::GameContent::FromSettings(std::move(boards), platform.platform().settings()));
  }
  void Step(int frames = 1, float dt = kFrame) {
    for (int i = 0; i < frames; ++i)
      world->Step(dt);
  }
  engine::GameObject* Find(const std::string& name) const { return world->Find(name); }
  game::GameManager* Manager() const { return game::GameManager::instance.get(); }
  int StoredLevel() { return platform.platform().prefs().getInt(game::kPrefLevel).value_or(-1); }
  // Presses the screen at a pixel position for one frame (released before the next).
  void PressAt(engine::Vec3 screen) {
    world->input().pushPointerDown({screen.x, screen.y});
    Step();
    world->input().pushPointerUp({screen.x, screen.y});
  }
  void PressWorld(engine::Vec3 p) { PressAt(engine::Camera::main(*world)->WorldToScreenPoint(p)); }
  void PressButton(const std::string& name) {
    auto* b = Find(name)->GetComponent<engine::UIButton>();
    PressAt({(b->rect.x + b->rect.w / 2) * 720, (b->rect.y + b->rect.h / 2) * 1280, 0});
  }
  static std::string Text(const std::string& id) { return Kemb::KEMBLocalization::getString(id); }

  testsupport::TestPlatform platform;
  testsupport::ScopedRecordingHost host;
  Kemb::KEMBRuntime::Scope sdk{Kemb::KEMBRuntime::Networks::Manual};
  std::unique_ptr<engine::World> world;
};

}  // namespace gametest
