// One headless frame of the level scene on the largest shipped board, with 0 to 1000 bullets
// in flight (aim line, mirrors, enemy count, bullet flight and contacts all included). Bullets
// start on empty cells along the grid's axes; an enemy a bullet kills is set up again, and the
// bullet replaced, outside the timed part, so every frame measures the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>

#include <unistd.h>

#include "engine/Animator.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/World.h"
#include "game/BoardLoader.h"
#include "game/BoardPrefab.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/Templates.h"

namespace {

const std::filesystem::path kSource = MS_SOURCE_DIR;

struct Scene {
  Scene() {
    data = std::filesystem::temp_directory_path() / ("mirrorshot-bench-" + std::to_string(::getpid()));
    engine::PlatformConfig cfg;
    cfg.dataDir = data;
    cfg.assetsDir = kSource / "assets";
    cfg.language = engine::SystemLanguage::English;
    cfg.settings = engine::Settings::Load(cfg.assetsDir / "settings.json");
    engine::Platform::install(std::make_unique<engine::Platform>(std::move(cfg)));

    auto boards = game::BoardLoader::LoadFolder(kSource / "assets" / "boards");
    auto largest =
        std::max_element(boards.begin(), boards.end(), [](const game::Board& a, const game::Board& b) {
          const size_t na = a.mirrors.size() + a.enemies.size() + a.walls.size();
          const size_t nb = b.mirrors.size() + b.enemies.size() + b.walls.size();
          return a.width * a.height != b.width * b.height ? a.width * a.height < b.width * b.height : na < nb;
        });
    board = *largest;
    world = std::make_unique<engine::World>();
    world->setScreenSize(720, 1280);
    game::RegisterScenes(*world,
                         game::GameContent::FromSettings({board}, engine::Platform::get().settings()));
    world->LoadSceneNow(game::kSceneGame);
    world->Step(0.02f);
    world->Step(0.02f);
    enemies = world->FindGameObjectsWithTag(game::kTagEnemy);
    std::set<std::pair<int, int>> taken;
    for (const auto& c : board.walls)
      taken.insert({c.col, c.row});
    for (const auto& c : board.enemies)
      taken.insert({c.col, c.row});
    for (const auto& m : board.mirrors)
      taken.insert({m.cell.col, m.cell.row});
    taken.insert({board.shooter.col, board.shooter.row});
    for (int r = 0; r < board.height; ++r)
      for (int c = 0; c < board.width; ++c)
        if (!taken.count({c, r}))
          free.push_back({c, r});
  }
  ~Scene() {
    world.reset();
    engine::Platform::install(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  }

  int BulletCount() const {
    int n = 0;
    for (auto* o : world->objects())
      if (o->name() == "Bullet" && !o->destroyed())
        ++n;
    return n;
  }
  void AddBullets(int n) {
    for (int i = 0; i < n; ++i) {
      const game::Cell c = free[rng() % free.size()];
      const float yaw = 90.0f * static_cast<float>(rng() % 4);
      world->Instantiate(*game::Templates::Bullet(), game::BoardPrefab::CellCenter(board, c),
                         engine::Quat::Euler(0, yaw, 0));
    }
  }
  void ClearBullets() {
    for (auto* o : world->objects())
      if (o->name() == "Bullet")
        world->Destroy(o);
    world->Step(0.02f);
  }
  // Brings killed enemies back and tops the bullets up to `n`.
  void Restore(int n) {
    for (auto* e : enemies) {
      if (e->CompareTag(game::kTagEnemy))
        continue;
      e->setTag(game::kTagEnemy);
      e->GetComponent<engine::CapsuleCollider>()->setEnabled(true);
      e->GetComponent<engine::Animator>()->SetBool("die", false);
    }
    AddBullets(n - BulletCount());
  }

  std::filesystem::path data;
  game::Board board;
  std::unique_ptr<engine::World> world;
  std::vector<engine::GameObject*> enemies;
  std::vector<game::Cell> free;
  std::mt19937 rng{7};
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_GameFrame(benchmark::State& state) {
  Scene& s = TheScene();
  const int bullets = static_cast<int>(state.range(0));
  s.ClearBullets();
  s.Restore(bullets);
  long restores = 0;
  // Only the frame is timed: the check for a killed enemy or a lost bullet walks every object by
  // name, a cost of the benchmark's own that grows with the bullets.
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    s.world->Step(0.02f);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (s.BulletCount() != bullets ||
        s.world->CountActiveWithTag(game::kTagEnemy) != static_cast<int>(s.enemies.size())) {
      s.Restore(bullets);
      ++restores;
    }
  }
  state.counters["bullets"] = bullets;
  state.counters["colliders"] = static_cast<double>(s.world->physics().colliderCount());
  state.counters["restores"] = static_cast<double>(restores);
  state.SetLabel(s.board.file);
}
BENCHMARK(BM_GameFrame)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
