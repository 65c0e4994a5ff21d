// Closest-hit ray casts on a board-like scene (a flat board, mirrors as thin turned boxes, walls as
// boxes, enemies as upright capsules, everything on the y = 0 plane, horizontal rays), measured for
// our physics and, on the same scene and rays, for Bullet Physics' collision world with its default
// settings. Scenes of 20 and 60 colliders, rays of 0.1 and 30 units. Prints time per ray for both
// and the ratio ours / Bullet after the usual benchmark table.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/World.h"

using namespace engine;

namespace {

constexpr float kBoardHalfX = 6, kBoardHalfZ = 10;
constexpr int kRays = 4096;

struct Item {
  bool capsule = false;
  Vec3 pos{};
  float yaw = 0;
  Vec3 size{};                   // box
  float radius = 0, height = 0;  // capsule, height end to end
};

// The board, its border walls, then mirrors, wall blocks and enemies on distinct cells of a
// one-unit grid (seeded, so every run measures the same scene).
std::vector<Item> MakeScene(int colliders) {
  std::vector<Item> items;
  items.push_back({false, {0, -1, 0}, 0, {2 * kBoardHalfX, 1, 2 * kBoardHalfZ}});  // top at y = -0.5
  items.push_back({false, {0, 0, kBoardHalfZ + 0.25f}, 0, {2 * kBoardHalfX + 1, 1, 0.5f}});
  items.push_back({false, {0, 0, -kBoardHalfZ - 0.25f}, 0, {2 * kBoardHalfX + 1, 1, 0.5f}});
  items.push_back({false, {kBoardHalfX + 0.25f, 0, 0}, 0, {0.5f, 1, 2 * kBoardHalfZ}});
  items.push_back({false, {-kBoardHalfX - 0.25f, 0, 0}, 0, {0.5f, 1, 2 * kBoardHalfZ}});
  int rest = colliders - static_cast<int>(items.size());
  int mirrors = rest * 5 / 11, walls = rest * 3 / 11;
  std::mt19937 rng(1234);
  std::vector<std::pair<int, int>> cells;
  for (int x = -5; x <= 5; x += 2)
    for (int z = -9; z <= 9; z += 2)
      cells.push_back({x, z});
  std::shuffle(cells.begin(), cells.end(), rng);
  for (int i = 0; i < rest; ++i) {
    Vec3 p{static_cast<float>(cells[i].first), 0, static_cast<float>(cells[i].second)};
    if (i < mirrors)
      items.push_back({false, p, (i % 2) ? 45.0f : 135.0f, {1.2f, 1, 0.1f}});
    else if (i < mirrors + walls)
      items.push_back({false, p, 0, {1, 1, 1}});
    else
      items.push_back({true, p, 0, {}, 0.3f, 1.0f});
  }
  return items;
}

struct Scene {
  std::vector<Item> items;
  std::vector<Ray> rays;
  World world;

  explicit Scene(int colliders) : items(MakeScene(colliders)) {
    for (const Item& it : items) {
      GameObject* o = world.CreateObject("c");
      o->transform().setPosition(it.pos);
      o->transform().setEulerAngles({0, it.yaw, 0});
      if (it.capsule) {
        auto* c = o->AddComponent<CapsuleCollider>();
        c->radius = it.radius;
        c->height = it.height;
      } else {
        o->AddComponent<BoxCollider>()->size = it.size;
      }
    }
    // Horizontal rays from points of the board outside every collider, in all directions.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> ux(-kBoardHalfX + 0.1f, kBoardHalfX - 0.1f);
    std::uniform_real_distribution<float> uz(-kBoardHalfZ + 0.1f, kBoardHalfZ - 0.1f);
    std::uniform_real_distribution<float> ua(0, 2 * kPi);
    auto all = world.FindObjectsOfType<Collider>();
    while (static_cast<int>(rays.size()) < kRays) {
      Vec3 o{ux(rng), 0, uz(rng)};
      bool inside = false;
      for (Collider* c : all)
        inside = inside || c->ContainsPoint(o);
      if (inside)
        continue;
      float a = ua(rng);
      rays.push_back({o, {std::sin(a), 0, std::cos(a)}});
    }
  }
};

// The same scene in a Bullet collision world.
struct BulletScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  explicit BulletScene(const std::vector<Item>& items) {
    for (const Item& it : items) {
      std::unique_ptr<btCollisionShape> shape;
      if (it.capsule)
        shape = std::make_unique<btCapsuleShape>(it.radius, it.height - 2 * it.radius);
      else
        shape = std::make_unique<btBoxShape>(btVector3(it.size.x / 2, it.size.y / 2, it.size.z / 2));
      Quat q = Quat::Euler(0, it.yaw, 0);
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(shape.get());
      obj->setWorldTransform(
          btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(it.pos.x, it.pos.y, it.pos.z)));
      world.addCollisionObject(obj.get());
      shapes.push_back(std::move(shape));
      objects.push_back(std::move(obj));
    }
    world.updateAabbs();
  }
  ~BulletScene() {
    for (auto& o : objects)
      world.removeCollisionObject(o.get());
  }

  bool cast(const Ray& r, float length, float& distance) {
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    Vec3 e = r.at(length);
    btVector3 to(e.x, e.y, e.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    world.rayTest(from, to, cb);
    if (!cb.hasHit())
      return false;
    distance = (cb.m_hitPointWorld - from).length();
    return true;
  }
};

struct Setup {
  int colliders;
  float length;
  const char* label;
};
const Setup kSetups[] = {
    {20, 0.1f, "20/short"}, {60, 0.1f, "60/short"}, {20, 30, "20/long"}, {60, 30, "60/long"}};

void BM_Ours(benchmark::State& state, Setup s) {
  Scene scene(s.colliders);
  const Physics& physics = scene.world.physics();
  size_t i = 0, hits = 0;
  RaycastHit hit;
  for (auto _ : state) {
    bool h = physics.Raycast(scene.rays[i], hit, s.length);
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(hit);
    hits += h;
    i = (i + 1) % scene.rays.size();
  }
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Bullet(benchmark::State& state, Setup s) {
  Scene scene(s.colliders);
  BulletScene bullet(scene.items);
  size_t i = 0, hits = 0;
  float d = 0;
  for (auto _ : state) {
    bool h = bullet.cast(scene.rays[i], s.length, d);
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(d);
    hits += h;
    i = (i + 1) % scene.rays.size();
  }
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// Before measuring, how alike the two answer the same rays (hit or not, and where). Bullet's
// default ray test against convex shapes is an iterative convex cast, which answers near edges
// and thin boxes only approximately, so a few differences are expected.
void CheckAgreement() {
  for (const Setup& s : kSetups) {
    Scene scene(s.colliders);
    BulletScene bullet(scene.items);
    int differ = 0, hits = 0, apart = 0;
    float worst = 0;
    for (const Ray& r : scene.rays) {
      RaycastHit hit;
      float d = 0;
      bool ours = scene.world.physics().Raycast(r, hit, s.length);
      bool theirs = bullet.cast(r, s.length, d);
      hits += ours;
      if (ours != theirs) {
        ++differ;
      } else if (ours) {
        worst = std::max(worst, std::fabs(hit.distance - d));
        apart += std::fabs(hit.distance - d) > 0.05f;
      }
    }
    std::printf(
        "agreement %-9s %4d rays, %4d hits; hit or not differs on %d, distance differs by more than 0.05 on "
        "%d "
        "(largest %.4f)\n",
        s.label, kRays, hits, differ, apart, worst);
  }
}

// Console output as usual, plus a closing table of ours against Bullet per setup, from the
// fastest repetition of each (the least disturbed by other work on the machine).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "min")) {
        std::string name = r.run_name.function_name;
        double ns = r.GetAdjustedRealTime();  // the default unit, ns
        auto it = ns_.find(name);
        if (it == ns_.end() || ns < it->second)
          ns_[name] = ns;
      }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-10s %14s %14s %8s\n", "scene/ray", "ours ns/ray", "Bullet ns/ray", "ratio");
    for (const Setup& s : kSetups) {
      auto o = ns_.find(std::string("raycast/ours/") + s.label);
      auto b = ns_.find(std::string("raycast/bullet/") + s.label);
      if (o == ns_.end() || b == ns_.end())
        continue;
      std::printf("%-10s %14.1f %14.1f %8.3f\n", s.label, o->second, b->second, o->second / b->second);
    }
  }

 private:
  std::map<std::string, double> ns_;
};

double Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  CheckAgreement();
  for (const Setup& s : kSetups) {
    for (bool ours : {true, false})
      benchmark::RegisterBenchmark(
          (std::string(ours ? "raycast/ours/" : "raycast/bullet/") + s.label).c_str(),
          ours ? BM_Ours : BM_Bullet, s)
          ->Repetitions(5)
          ->DisplayAggregatesOnly(true)
          ->ComputeStatistics("min", Min);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
