// Depth-first search over the orientations of the mirrors the aim line meets, per shot.
#include "game/Solver.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/AimTrace.h"
#include "game/BoardLoader.h"
#include "game/BoardPrefab.h"
#include "game/Bullet.h"
#include "game/GameConstants.h"
#include "game/Player.h"
#include "game/Reflection.h"
#include "game/Templates.h"

namespace game {

int Solution::totalTurns() const {
  int n = 0;
  for (const Shot& s : shots)
    for (const Turn& t : s.turns)
      n += t.quarterTurns;
  return n;
}

namespace {

struct Candidate {
  std::vector<int> facing;
  int enemy = 0;
  int cost = 0;
};

class Search {
 public:
  Search(const Board& board, const Solver::Options& options) : board_(board), options_(options) {
    world_.CreateObject("AudioManager")->AddComponent<engine::AudioSource>();
    world_.CreateObject("AudioManager2")->AddComponent<engine::AudioSource>();
    root_ = world_.Instantiate(*BoardPrefab::Make(board, Templates::Bullet()));
    for (size_t i = 0; i < board.mirrors.size(); ++i) {
      engine::Transform* m = root_->transform().Find(BoardPrefab::MirrorName(static_cast<int>(i)));
      engine::Transform* t = &BoardPrefab::Plate(m->gameObject())->transform();
      mirrors_.push_back(&t->gameObject());
      // Both the plate and its back belong to the mirror: a turn changes what either does.
      colliderToMirror_[t->gameObject().GetComponent<engine::BoxCollider>()] = static_cast<int>(i);
      if (engine::Transform* back = t->Find("Back"))
        colliderToMirror_[back->gameObject().GetComponent<engine::BoxCollider>()] = static_cast<int>(i);
      facing_.push_back(static_cast<int>(board.mirrors[i].facing));
    }
    for (size_t i = 0; i < board.enemies.size(); ++i) {
      engine::Transform* t = root_->transform().Find(BoardPrefab::EnemyName(static_cast<int>(i)));
      enemies_.push_back(&t->gameObject());
      colliderToEnemy_[t->gameObject().GetComponent<engine::Collider>()] = static_cast<int>(i);
    }
    shooter_ = root_->transform().Find("Shooter");
    // The search traces the line itself; the shooter's own aim line stays idle.
    shooter_->gameObject().GetComponent<Reflection>()->setEnabled(false);
    world_.Step(options_.frameTime);  // start-up step of the board's components
  }

  SolveResult Run() {
    SolveResult result;
    while (AliveCount() > 0) {
      std::vector<Candidate> candidates;
      seen_.clear();
      std::vector<int> assign(mirrors_.size(), -1);
      if (!Explore(assign, candidates, result)) {
        result.error =
            board_.file + ": search budget of " + std::to_string(options_.maxTraces) + " traces spent";
        return result;
      }
      std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.enemy < b.enemy;
      });
      bool fired = false;
      for (const Candidate& c : candidates) {
        int killed = -1;
        if (!Fire(c.facing, killed))
          continue;
        Shot shot;
        for (size_t m = 0; m < mirrors_.size(); ++m) {
          int q = (c.facing[m] - facing_[m] + 4) % 4;
          if (q != 0)
            shot.turns.push_back({static_cast<int>(m), q});
        }
        shot.enemy = killed;
        facing_ = c.facing;
        result.solution.shots.push_back(std::move(shot));
        fired = true;
        break;
      }
      if (!fired) {
        std::ostringstream msg;
        msg << board_.file << ": unsolvable: no mirror setting lets a shot reach any of the " << AliveCount()
            << " enemies left (";
        bool first = true;
        for (size_t i = 0; i < enemies_.size(); ++i)
          if (enemies_[i]->CompareTag(kTagEnemy)) {
            msg << (first ? "" : ", ") << "col " << board_.enemies[i].col << " row " << board_.enemies[i].row;
            first = false;
          }
        msg << ") after " << result.solution.shots.size() << " shots";
        result.error = msg.str();
        return result;
      }
    }
    result.solved = true;
    return result;
  }

 private:
  int AliveCount() const {
    int n = 0;
    for (auto* e : enemies_)
      if (e->CompareTag(kTagEnemy))
        ++n;
    return n;
  }

  void Apply(const std::vector<int>& facing) {
    for (size_t m = 0; m < mirrors_.size(); ++m)
      mirrors_[m]->transform().setLocalEulerAngles(
          {0, BoardPrefab::MirrorYaw(static_cast<Facing>(facing[m])), 0});
  }

  // Traces with the partial assignment; branches on the first mirror met that is still free.
  bool Explore(std::vector<int>& assign, std::vector<Candidate>& out, SolveResult& result) {
    if (++result.traces > options_.maxTraces)
      return false;
    std::vector<int> facing(mirrors_.size());
    for (size_t m = 0; m < mirrors_.size(); ++m)
      facing[m] = assign[m] >= 0 ? assign[m] : facing_[m];
    Apply(facing);
    AimPath path;
    AimTrace::Trace(world_.physics(), {shooter_->position(), shooter_->forward()}, board_.reflections,
                    board_.maxLength, path);
    std::vector<engine::Collider*> met = path.mirrors;
    if (path.end)
      met.push_back(path.end);
    for (engine::Collider* c : met) {
      auto it = colliderToMirror_.find(c);
      if (it == colliderToMirror_.end() || assign[static_cast<size_t>(it->second)] >= 0)
        continue;
      const auto m = static_cast<size_t>(it->second);
      for (int f = 0; f < 4; ++f) {
        assign[m] = f;
        if (!Explore(assign, out, result))
          return false;
      }
      assign[m] = -1;
      return true;
    }
    if (path.endsOnEnemy()) {
      auto it = colliderToEnemy_.find(path.end);
      if (it != colliderToEnemy_.end() && seen_.insert({facing, it->second}).second) {
        Candidate c;
        c.facing = facing;
        c.enemy = it->second;
        for (size_t m = 0; m < mirrors_.size(); ++m)
          c.cost += (facing[m] - facing_[m] + 4) % 4;
        out.push_back(std::move(c));
      }
    }
    return true;
  }

  // Flies one bullet with the mirrors set; true when it killed an enemy (index in `killed`).
  bool Fire(const std::vector<int>& facing, int& killed) {
    Apply(facing);
    std::vector<bool> before;
    for (auto* e : enemies_)
      before.push_back(e->CompareTag(kTagEnemy));
    engine::GameObject* bullet = shooter_->gameObject().GetComponent<Player>()->Spawn();
    engine::Handle<engine::GameObject> h = bullet->handle();
    const float speed = std::max(0.1f, bullet->GetComponent<Bullet>()->speed);
    const int limit =
        static_cast<int>(std::ceil((board_.maxLength * 1.5f + 4.0f) / (speed * options_.frameTime)));
    for (int frame = 0; frame < limit && h; ++frame)
      world_.Step(options_.frameTime);
    if (h) {
      world_.Destroy(h.get());
      world_.Step(options_.frameTime);
    }
    for (size_t i = 0; i < enemies_.size(); ++i)
      if (before[i] && !enemies_[i]->CompareTag(kTagEnemy)) {
        killed = static_cast<int>(i);
        return true;
      }
    return false;
  }

  const Board& board_;
  Solver::Options options_;
  engine::World world_;
  engine::GameObject* root_ = nullptr;
  engine::Transform* shooter_ = nullptr;
  std::vector<engine::GameObject*> mirrors_;
  std::vector<engine::GameObject*> enemies_;
  std::unordered_map<engine::Collider*, int> colliderToMirror_;
  std::unordered_map<engine::Collider*, int> colliderToEnemy_;
  std::vector<int> facing_;  // orientations now
  std::set<std::pair<std::vector<int>, int>> seen_;
};

}  // namespace

SolveResult Solver::Solve(const Board& board, const Options& options) {
  Search search(board, options);
  return search.Run();
}

std::string Solver::Describe(const Board& board, const Solution& solution) {
  std::ostringstream out;
  for (size_t s = 0; s < solution.shots.size(); ++s) {
    const Shot& shot = solution.shots[s];
    out << "  shot " << s + 1 << ":";
    if (shot.turns.empty())
      out << " no turn";
    for (const Turn& t : shot.turns) {
      const MirrorSpec& m = board.mirrors[static_cast<size_t>(t.mirror)];
      out << " mirror " << t.mirror << " (col " << m.cell.col << " row " << m.cell.row << ") x"
          << t.quarterTurns << ";";
    }
    const Cell& e = board.enemies[static_cast<size_t>(shot.enemy)];
    out << " fire -> enemy " << shot.enemy << " (col " << e.col << " row " << e.row << ")\n";
  }
  return out.str();
}

}  // namespace game
