// Cheapest-first search over board states on the grid, and the check of its plan in a scene.
#include "game/Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <sstream>
#include <unordered_map>

#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/AimTrace.h"
#include "game/BoardPrefab.h"
#include "game/Bullet.h"
#include "game/BulletFlight.h"
#include "game/GameConstants.h"
#include "game/Player.h"
#include "game/Reflection.h"
#include "game/Templates.h"

namespace game {

// Finds a plan with the fewest mirror presses that kills the enemies one shot at a time, then can
// replay it in a real scene. GridSearch expands states of mirror facings and living enemies,
// cheapest first; for each it traces the line over the grid to find the possible shots. Parent
// links then give the plan. SceneCheck fires the same plan with the game's aim line and bullets.
// Solve joins the two, while NextPress uses the search alone. Lines and Describe replay a finished
// plan for display.
int Solution::totalTurns() const {
  int n = 0;
  for (const Shot& s : shots)
    for (const Turn& t : s.turns)
      n += t.quarterTurns;
  return n;
}

namespace {

// Compares against the room left before adding, so the sum cannot wrap round; counts stop at the
// largest value.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Mirrors turn one way, so going back costs the rest of the circle: from 3 to 1 is (1 - 3 + 4) % 4
// = 2 presses, from 1 to 0 is 3.
int Presses(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
  int n = 0;
  for (size_t m = 0; m < from.size(); ++m)
    n += (to[m] - from[m] + 4) % 4;
  return n;
}

// One raw byte per mirror, then one character per enemy. The lengths are fixed for a board, so no
// separator is needed to keep keys distinct.
std::string KeyOf(const BoardState& s) {
  std::string key(s.facing.begin(), s.facing.end());
  for (bool a : s.alive)
    key.push_back(a ? '1' : '0');
  return key;
}

// A shot found from a state: the full mirror setting it is fired with and the enemy it hits.
struct Candidate {
  // Mirrors the line did not meet keep the facing they had, so they cost no presses.
  std::vector<uint8_t> facing;
  int enemy = 0;
};

// Dijkstra's search, where a step is one shot and its cost the presses before it. Run does not
// clear the nodes, queue or trace count, so an instance serves a single run.
class GridSearch {
 public:
  GridSearch(const Board& board, const Solver::Options& options) : board_(board), options_(options) {}

  SolveResult Run(const BoardState& from) {
    SolveResult result;
    if (from.facing.size() != board_.mirrors.size() || from.alive.size() != board_.enemies.size()) {
      result.error = board_.file + ": state does not match the board";
      return result;
    }
    // The start costs nothing, counts as one plan, and has neither a parent nor a killed enemy.
    Add(from, 0, 1, -1, -1);
    int best = -1;
    int goal = -1;
    uint64_t solutions = 0;
    while (!queue_.empty()) {
      const auto [dist, negAlive, index] = queue_.top();
      queue_.pop();
      Node& node = nodes_[static_cast<size_t>(index)];
      // When Add finds a cheaper way it queues the node again, and the older entry is dropped
      // here.
      if (node.done || node.dist != dist)
        continue;
      // Costs come out in rising order, so nothing after this point can be another cheapest plan.
      if (best >= 0 && dist > best)
        break;
      node.done = true;
      ++result.measures.states;
      // Goals may differ in their final facings. The first one popped supplies the plan; others at
      // the same cost just add to the count.
      if (negAlive == 0) {
        if (best < 0) {
          best = dist;
          goal = index;
        }
        solutions = SaturatingAdd(solutions, node.count);
        continue;
      }
      std::vector<Candidate> candidates;
      std::vector<int> assign(board_.mirrors.size(), -1);
      const BoardState state = node.state;  // nodes_ grows below
      // Running out of traces or states, or a cancel, ends the whole search; candidates found so
      // far are dropped.
      if (!Explore(state, assign, candidates) || static_cast<long>(nodes_.size()) > options_.maxStates) {
        result.traces = traces_;
        result.measures.traces = traces_;
        // Explore returns false for a cancel as well as for a spent budget, so the two are told
        // apart here.
        if (Cancelled()) {
          result.cancelled = true;
          result.error = board_.file + ": search cancelled";
          return result;
        }
        result.error = board_.file + ": search budget of " + std::to_string(options_.maxTraces) +
                       " traces or " + std::to_string(options_.maxStates) + " states spent";
        return result;
      }
      bool free = false;
      // Copied before the loop, as Add may grow nodes_ and move this node. The count is final,
      // because a node marked done is no longer changed.
      const uint64_t count = nodes_[static_cast<size_t>(index)].count;
      for (Candidate& c : candidates) {
        // Must come before c.facing is moved into the next state.
        const int cost = Presses(state.facing, c.facing);
        free = free || cost == 0;
        BoardState next{std::move(c.facing), state.alive};
        next.alive[static_cast<size_t>(c.enemy)] = false;
        Add(next, dist + cost, count, index, c.enemy);
      }
      // Counts the state once, however many shots it offers without a press.
      if (free)
        ++result.measures.freeShots;
    }
    result.traces = traces_;
    result.measures.traces = traces_;
    if (goal < 0) {
      std::ostringstream msg;
      msg << board_.file << ": unsolvable: no order of mirror settings and shots reaches all of the "
          << from.aliveCount() << " enemies left (";
      bool first = true;
      for (size_t i = 0; i < from.alive.size(); ++i)
        if (from.alive[i]) {
          msg << (first ? "" : ", ") << "col " << board_.enemies[i].col << " row " << board_.enemies[i].row;
          first = false;
        }
      msg << ")";
      result.error = msg.str();
      return result;
    }
    result.solved = true;
    result.measures.presses = best;
    result.measures.solutions = solutions;
    // Also fills mostBounces_, which is read below, so the order matters.
    result.solution = PlanTo(goal);
    float longest = 0;
    for (const Shot& s : result.solution.shots)
      longest = std::max(longest, s.length);
    // The share of the length budget the longest shot uses: 15 of 20 gives 0.75.
    result.measures.tightness = board_.maxLength > 0 ? longest / board_.maxLength : 0;
    result.measures.mostBounces = mostBounces_;
    return result;
  }

 private:
  struct Node {
    BoardState state;
    int dist = 0;
    uint64_t count = 0;  // cheapest plans that reach this state
    int parent = -1;
    int enemy = -1;  // the enemy the shot from the parent killed
    bool done = false;
  };
  // Popped cheapest first; among equals, states with more enemies standing first, so that every
  // state is expanded after all the states one shot before it at the same cost (plan counts).
  using Entry = std::tuple<int, int, int>;  // presses, -enemies standing, node

  // Records a way to reach a state. A new state or a cheaper way is queued, a dearer way is
  // ignored, and an equal one adds its plan count: 2 plans met by 3 more at the same cost become
  // 5.
  void Add(const BoardState& state, int dist, uint64_t count, int parent, int enemy) {
    const std::string key = KeyOf(state);
    // The index is the position the new node takes when pushed just below.
    auto [it, fresh] = index_.try_emplace(key, static_cast<int>(nodes_.size()));
    if (fresh) {
      nodes_.push_back({state, dist, count, parent, enemy, false});
    } else {
      Node& n = nodes_[static_cast<size_t>(it->second)];
      if (n.done || dist > n.dist)
        return;
      // Keeps the first parent, and needs no new entry because the one queued at this cost still
      // stands.
      if (dist == n.dist) {
        n.count = SaturatingAdd(n.count, count);
        return;
      }
      n.dist = dist;
      n.count = count;
      n.parent = parent;
      n.enemy = enemy;
    }
    // The count is negated because the queue pops the smallest entry: -3 comes before -2.
    queue_.emplace(dist, -state.aliveCount(), it->second);
  }

  // Traces with the partial assignment; branches on the first mirror met that is still free.
  // Every leaf whose line ends on an enemy is a shot.
  bool Cancelled() const { return options_.cancel && options_.cancel->load(std::memory_order_relaxed); }

  // In `assign`, -1 means still free. If every setting of a first mirror leads to one new mirror,
  // this takes 1 + 4 + 16 = 21 traces. On false, `assign` is left half filled, so the caller must
  // give up.
  bool Explore(const BoardState& state, std::vector<int>& assign, std::vector<Candidate>& out) {
    if (++traces_ > options_.maxTraces || Cancelled())
      return false;
    const BeamPath path = GridBeam::Trace(board_, state, assign);
    std::vector<int> met = path.mirrors;
    if (path.endMirror >= 0)
      met.push_back(path.endMirror);
    // Branches on one mirror per call, since its facing decides what the line meets next; the
    // recursion handles later ones.
    for (int m : met) {
      const auto mi = static_cast<size_t>(m);
      if (assign[mi] >= 0)
        continue;
      for (int f = 0; f < 4; ++f) {
        assign[mi] = f;
        if (!Explore(state, assign, out))
          return false;
      }
      // Frees the mirror again, so the caller's other branches start without it set.
      assign[mi] = -1;
      return true;
    }
    // Reached when the mirrors met are all fixed. Two such leaves differ in at least one assigned
    // mirror, so no setting is listed twice.
    if (path.endsOnEnemy()) {
      Candidate c;
      c.facing = state.facing;
      for (size_t m = 0; m < assign.size(); ++m)
        if (assign[m] >= 0)
          c.facing[m] = static_cast<uint8_t>(assign[m]);
      c.enemy = path.enemy;
      out.push_back(std::move(c));
    }
    return true;
  }

  // Follows the parents from the goal to the start, whose parent is -1, then reverses the chain.
  // Neighbouring states give one shot, and their facings give its turns.
  Solution PlanTo(int goal) {
    std::vector<int> chain;
    for (int n = goal; n >= 0; n = nodes_[static_cast<size_t>(n)].parent)
      chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    Solution plan;
    for (size_t i = 1; i < chain.size(); ++i) {
      const Node& before = nodes_[static_cast<size_t>(chain[i - 1])];
      const Node& after = nodes_[static_cast<size_t>(chain[i])];
      Shot shot;
      for (size_t m = 0; m < before.state.facing.size(); ++m)
        if (const int q = (after.state.facing[m] - before.state.facing[m] + 4) % 4; q != 0)
          shot.turns.push_back({static_cast<int>(m), q});
      shot.enemy = after.enemy;
      // Uses the facings after the turns but the enemies from before the shot, as the target must
      // still stand to end the line.
      const BeamPath line = GridBeam::Trace(board_, {after.state.facing, before.state.alive});
      shot.length = line.length;
      mostBounces_ = std::max(mostBounces_, static_cast<int>(line.mirrors.size()));
      plan.shots.push_back(std::move(shot));
    }
    return plan;
  }

  // Held by reference, so the board must outlive the search.
  const Board& board_;
  Solver::Options options_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, int> index_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
  long traces_ = 0;
  int mostBounces_ = 0;
};

// A headless copy of the board, to check a plan with the scene's own aim line and bullets.
class SceneCheck {
 public:
  // Builds the world in the order start-up needs: the audio objects exist before the first step,
  // because RotateRef::Start looks up "AudioManager" by name.
  SceneCheck(const Board& board, const Solver::Options& options) : board_(board), options_(options) {
    world_.CreateObject("BulletFlight")->AddComponent<BulletFlight>();
    world_.CreateObject("AudioManager")->AddComponent<engine::AudioSource>();
    world_.CreateObject("AudioManager2")->AddComponent<engine::AudioSource>();
    root_ = world_.Instantiate(*BoardPrefab::Make(board, Templates::Bullet()));
    for (size_t i = 0; i < board.mirrors.size(); ++i) {
      // The plate turns; the cell's press area stays put.
      engine::Transform* m = root_->transform().Find(BoardPrefab::MirrorName(static_cast<int>(i)));
      mirrors_.push_back(BoardPrefab::Plate(m->gameObject()));
    }
    for (size_t i = 0; i < board.enemies.size(); ++i) {
      engine::Transform* t = root_->transform().Find(BoardPrefab::EnemyName(static_cast<int>(i)));
      enemies_.push_back(&t->gameObject());
      // Translates the collider an aim line ends on back into the board's enemy index.
      colliderToEnemy_[t->gameObject().GetComponent<engine::Collider>()] = static_cast<int>(i);
    }
    shooter_ = root_->transform().Find("Shooter");
    // The check traces the line itself; the shooter's own aim line stays idle.
    shooter_->gameObject().GetComponent<Reflection>()->setEnabled(false);
    world_.Step(options_.frameTime);  // start-up step of the board's components
  }

  // Empty when every shot of the plan does in the scene what the search said.
  std::string Run(const Solution& plan) {
    // Starts from the board's initial facings, so a plan found from another state cannot be
    // checked here.
    std::vector<uint8_t> facing = BoardState::Initial(board_).facing;
    for (size_t s = 0; s < plan.shots.size(); ++s) {
      const Shot& shot = plan.shots[s];
      // Turns build up from shot to shot: facing 3 turned by 2 becomes 5 % 4 = 1.
      for (const Turn& t : shot.turns)
        facing[static_cast<size_t>(t.mirror)] =
            static_cast<uint8_t>((facing[static_cast<size_t>(t.mirror)] + t.quarterTurns) % 4);
      Apply(facing);
      const std::string where = board_.file + ": shot " + std::to_string(s + 1) + ": ";
      AimPath path;
      AimTrace::Trace(world_.physics(), {shooter_->position(), shooter_->forward()}, board_.reflections,
                      board_.maxLength, path);
      // A line that misses the enemies gets end() too, so one test below covers both a miss and a
      // wrong enemy.
      auto it = path.endsOnEnemy() ? colliderToEnemy_.find(path.end) : colliderToEnemy_.end();
      if (it == colliderToEnemy_.end() || it->second != shot.enemy)
        return where + "the scene's aim line does not end on enemy " + std::to_string(shot.enemy) +
               " as the grid search says";
      // Fired after the line is checked, since the kill changes what the line would end on.
      if (Fire() != shot.enemy)
        return where + "the bullet does not kill enemy " + std::to_string(shot.enemy);
    }
    return {};
  }

 private:
  // Sets the angles directly instead of starting the timed turn, so a shot need not wait for it.
  void Apply(const std::vector<uint8_t>& facing) {
    for (size_t m = 0; m < mirrors_.size(); ++m)
      mirrors_[m]->transform().setLocalEulerAngles(
          {0, BoardPrefab::MirrorYaw(static_cast<Facing>(facing[m])), 0});
  }

  // Flies one bullet; answers the enemy it killed, or -1.
  int Fire() {
    // Remembers who was still tagged, so enemies killed by earlier shots are not reported again.
    std::vector<bool> before;
    for (auto* e : enemies_)
      before.push_back(e->CompareTag(kTagEnemy));
    engine::GameObject* bullet = shooter_->gameObject().GetComponent<Player>()->Spawn();
    engine::Handle<engine::GameObject> h = bullet->handle();
    // The floor of 0.1 keeps the frame limit finite for a bullet with no speed.
    const float speed = std::max(0.1f, bullet->GetComponent<Bullet>()->speed);
    // Allows half as much again as the length budget plus 4 units: with length 20, speed 10 and a
    // frame time of 0.02 that is 34 / 0.2, about 170 frames.
    const int limit =
        static_cast<int>(std::ceil((board_.maxLength * 1.5f + 4.0f) / (speed * options_.frameTime)));
    for (int frame = 0; frame < limit && h; ++frame)
      world_.Step(options_.frameTime);
    // A bullet still flying at the limit is removed, so that it cannot hit anything during the
    // next shot.
    if (h) {
      world_.Destroy(h.get());
      world_.Step(options_.frameTime);
    }
    // An enemy that has lost its tag counts as killed; if several did, the lowest index is
    // returned.
    for (size_t i = 0; i < enemies_.size(); ++i)
      if (before[i] && !enemies_[i]->CompareTag(kTagEnemy))
        return static_cast<int>(i);
    return -1;
  }

  const Board& board_;
  Solver::Options options_;
  engine::World world_;
  engine::GameObject* root_ = nullptr;
  engine::Transform* shooter_ = nullptr;
  // The turning plates, in the order of the board's mirrors, so a plan's mirror index fits
  // directly.
  std::vector<engine::GameObject*> mirrors_;
  std::vector<engine::GameObject*> enemies_;
  std::unordered_map<engine::Collider*, int> colliderToEnemy_;
};

}  // namespace

// Makes a fresh search per call and does not check the plan in a scene.
SolveResult Solver::Search(const Board& board, const BoardState& from, const Options& options) {
  return GridSearch(board, options).Run(from);
}

// A plan that fails the check is reported as unsolved with the reason in `error`, though its
// solution and measures stay in the result.
SolveResult Solver::Solve(const Board& board, const Options& options) {
  SolveResult r = Search(board, BoardState::Initial(board), options);
  if (r.solved && options.check) {
    if (std::string fault = SceneCheck(board, options).Run(r.solution); !fault.empty()) {
      r.solved = false;
      r.error = fault;
    }
  }
  return r;
}

// Empty when there is no solution, no enemy left, or the first shot needs no turn. It names one
// mirror to press once, even if that mirror needs up to three presses, so ask again from the new
// state.
std::optional<int> Solver::NextPress(const Board& board, const BoardState& from, const Options& options) {
  const SolveResult r = Search(board, from, options);
  if (!r.solved || r.solution.shots.empty() || r.solution.shots.front().turns.empty())
    return std::nullopt;
  return r.solution.shots.front().turns.front().mirror;
}

// Carries facings and kills forward from the initial state. A line is traced before its enemy is
// marked dead, as it has to end there.
std::vector<BeamPath> Solver::Lines(const Board& board, const Solution& solution) {
  std::vector<BeamPath> lines;
  BoardState s = BoardState::Initial(board);
  for (const Shot& shot : solution.shots) {
    for (const Turn& t : shot.turns)
      s.facing[static_cast<size_t>(t.mirror)] =
          static_cast<uint8_t>((s.facing[static_cast<size_t>(t.mirror)] + t.quarterTurns) % 4);
    lines.push_back(GridBeam::Trace(board, s));
    if (shot.enemy >= 0 && static_cast<size_t>(shot.enemy) < s.alive.size())
      s.alive[static_cast<size_t>(shot.enemy)] = false;
  }
  return lines;
}

// Shots are numbered from 1, but mirrors and enemies by their index from 0. The indices must
// belong to this board; they are used unchecked.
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
