// The world's object lifetime, scene loading, routines and frame loop.
#include "engine/World.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "engine/Collider.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/UIButton.h"

namespace engine {

namespace {
// Only CurrentScope writes this, so it is null whenever no scope is open.
World* g_current = nullptr;
}

// Makes a world current for one span (a frame, a scene or template build, a routine's first
// step) and puts back the one before, which is alive: its span encloses this one.
class World::CurrentScope {
 public:
  explicit CurrentScope(World* world) : previous_(g_current) { g_current = world; }
  // Runs on every way out of the span, an exception included, so nested scopes unwind in reverse
  // order.
  ~CurrentScope() { g_current = previous_; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  World* previous_;
};

// One started routine. `root` is the outermost coroutine; the ones it awaits are reached through
// its promise, see Leaf().
struct World::RoutineEntry {
  Routine::Handle root;
  ObjectId owner;
  // Tells a routine without an owner from one whose owner id no longer resolves; only the latter
  // is ended.
  bool owned = false;
  // Marks the entry for purgeFinishedRoutines(). Removal is deferred because a pass over
  // routines_, or the routine itself, may still be running.
  bool finished = false;
};

World::World() : physics_(std::make_unique<Physics>()) {}

World::~World() {
  // Routine frames go first, while the objects that their locals may refer to still exist.
  for (auto& e : routines_)
    if (e->root)
      e->root.destroy();
  routines_.clear();
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (c->awoken_)
        c->OnDestroy();
  // Transforms keep no bookkeeping of their own, so the objects go in any order.
  components_.clear();
  ++componentsStamp_;
  updaters_.clear();
  objects_.clear();
}

World* World::current() {
  return g_current;
}

// ---------------------------------------------------------------- objects

GameObject* World::CreateObject(std::string name, Transform* parent) {
  // The pointer stays valid as objects_ grows, since the vector holds owning pointers and not the
  // objects.
  GameObject* o = objects_.emplace_back(std::make_unique<GameObject>(*this, std::move(name))).get();
  // Objects and components draw from one rising counter and are appended, which keeps objects_ and
  // components_ sorted for the binary search in PositionsOf().
  o->seq_ = nextSeq_++;
  if (parent)
    o->transform().SetParent(parent, false);
  return o;
}

std::vector<GameObject*> World::objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_)
    out.push_back(o.get());
  return out;
}

// Enters a new component in every list. Outside a build its Awake runs before this returns; inside
// one it waits for the outermost build to end. Start waits for runStarts() in either case.
void World::componentAdded(Component* c) {
  c->seq_ = nextSeq_++;
  components_.push_back(c);
  ++componentsStamp_;
  updaters_.push_back(c);
  pendingStart_.push_back(c);
  if (buildDepth_ > 0) {
    pendingAwake_.push_back(c);
  } else {
    c->awoken_ = true;
    c->Awake();
  }
}

void World::flushAwake() {
  while (!pendingAwake_.empty()) {
    std::vector<Component*> batch;
    // Swapped out first, so an Awake that instantiates another template queues and flushes its own
    // components without disturbing the batch being walked.
    batch.swap(pendingAwake_);
    for (Component* c : batch) {
      // A component whose object was destroyed during the build is never awoken, and so gets no
      // OnDestroy either.
      if (c->awoken_ || c->owner_->destroyPending_)
        continue;
      c->awoken_ = true;
      c->Awake();
    }
  }
}

GameObject* World::instantiateAt(const Prefab& prefab, Vec3 pos, Quat rot, Transform* parent,
                                 bool worldPose) {
  CurrentScope scope(this);
  // Counts nested builds: a template that instantiates another goes 1, 2, 1, 0, and the components
  // of both wake together at 0, when the whole hierarchy exists.
  ++buildDepth_;
  GameObject* o = CreateObject(prefab.name.empty() ? "Object" : prefab.name);
  Transform& t = o->transform();
  t.setLocalScale(prefab.scale);
  if (parent)
    t.SetParent(parent, false);
  // The parent is already set, so a world pose is turned into a local one against it. With an
  // unrotated, unscaled parent at x = 10, a world x of 12 becomes local 2; without `worldPose`, a
  // given x of 2 is local and ends up at world 12.
  if (worldPose) {
    t.setPositionAndRotation(pos, rot);
  } else {
    t.setLocalPosition(pos);
    t.setLocalRotation(rot);
  }
  if (prefab.build)
    prefab.build(*o);
  if (--buildDepth_ == 0)
    flushAwake();
  return o;
}

GameObject* World::Instantiate(const Prefab& prefab) {
  return instantiateAt(prefab, prefab.position, prefab.rotation, nullptr, true);
}

GameObject* World::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent) {
  return instantiateAt(prefab, position, rotation, parent, true);
}

GameObject* World::Instantiate(const Prefab& prefab, Transform& parent) {
  return instantiateAt(prefab, prefab.position, prefab.rotation, &parent, false);
}

// Goes on below an object that is already marked, so a child attached to it since is still caught.
// Each object enters doomed_ once.
void World::markDestroy(GameObject* o) {
  if (!o->destroyPending_) {
    o->destroyPending_ = true;
    o->world_->doomed_.push_back(o);
    o->world_->destroyQueued_ = true;
  }
  for (Transform* c : o->transform().children())
    markDestroy(&c->gameObject());
}

// Only marks: pointers to the object stay valid until flushDestroyed() runs.
void World::Destroy(GameObject* object) {
  if (!object || object->destroyPending_)
    return;
  markDestroy(object);
  destroyQueued_ = true;
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (object)
    object->keepAlive_ = true;
}

// A linear scan in creation order, so the oldest active object wins when names repeat.
GameObject* World::Find(const std::string& name) const {
  for (const auto& o : objects_)
    if (o->name_ == name && o->activeInHierarchy())
      return o.get();
  return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
  for (const auto& o : objects_)
    if (o->tag_ == tag && o->activeInHierarchy())
      return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->tag_ == tag && o->activeInHierarchy())
      out.push_back(o.get());
  return out;
}

int World::CountActiveWithTag(const std::string& tag) const {
  int n = 0;
  for (const auto& o : objects_)
    if (o->tag_ == tag && o->activeInHierarchy())
      ++n;
  return n;
}

namespace {

// Removes the entries at `at` (ascending positions) from `v`, keeping the order of the rest; the
// entries are moved, never looked into, so the cost is one pass over the pointers.
template <class T>
void EraseAt(std::vector<T>& v, const std::vector<size_t>& at, std::vector<T>* removed = nullptr) {
  if (at.empty())
    return;
  // Entries before the first removed position stay put. With v = {a, b, c, d, e} and at = {1, 3},
  // c moves to 1 and e to 2, and the resize to 3 leaves {a, c, e}.
  size_t out = at.front();
  size_t k = 0;
  for (size_t i = at.front(); i < v.size(); ++i) {
    if (k < at.size() && at[k] == i) {
      ++k;
      if (removed)
        removed->push_back(std::move(v[i]));
      continue;
    }
    v[out++] = std::move(v[i]);
  }
  v.resize(out);
}

// Positions in `v` (sorted by creation order) of the entries whose creation order is in `seqs`
// (ascending), found by binary search.
template <class T, class Seq>
std::vector<size_t> PositionsOf(const std::vector<T>& v, const std::vector<uint64_t>& seqs, Seq seqOf) {
  std::vector<size_t> at;
  at.reserve(seqs.size());
  auto from = v.begin();
  for (uint64_t s : seqs) {
    // Each search starts where the last one ended, so the positions come out ascending, as
    // EraseAt() needs. An order number not in `v` is skipped: with entries {2, 5, 9} and seqs {5,
    // 7}, 5 gives position 1 and 7 lands on 9, no match. updaters_ relies on this, as it lacks
    // some components.
    from = std::lower_bound(from, v.end(), s, [&](const T& e, uint64_t x) { return seqOf(e) < x; });
    if (from != v.end() && seqOf(*from) == s)
      at.push_back(static_cast<size_t>(from - v.begin()));
  }
  return at;
}

}  // namespace

void World::flushDestroyed() {
  if (!destroyQueued_)
    return;
  // Cleared before any OnDestroy runs, so a Destroy made there sets it again and is picked up by
  // the check at the end.
  destroyQueued_ = false;
  // The objects marked so far, in creation order; the lists of objects and components are found
  // by creation order too, so a flush costs what died, not what lives.
  std::vector<GameObject*> doomed;
  doomed.swap(doomed_);
  auto bySeq = [](const GameObject* a, const GameObject* b) { return a->seq_ < b->seq_; };
  std::sort(doomed.begin(), doomed.end(), bySeq);
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  // Every OnDestroy runs before anything is deleted, so the dying objects can still reach one
  // another.
  for (GameObject* o : doomed)
    for (auto& c : o->components_)
      if (c->awoken_)
        c->OnDestroy();
  // OnDestroy may have marked more objects; they go in the next flush.
  for (GameObject* o : doomed)
    StopCoroutines(o);
  // Frees the stopped routines' frames while their owners still exist.
  purgeFinishedRoutines();
  // Only what was marked before the OnDestroy calls goes now (`doomed` is in creation order).
  std::vector<GameObject*> sorted = doomed;
  // Sorted by address here, for a lookup by owner pointer in the two pending lists.
  std::sort(sorted.begin(), sorted.end());
  auto isDoomed = [&](const GameObject* o) { return std::binary_search(sorted.begin(), sorted.end(), o); };
  auto gone = [&](Component* c) { return isDoomed(c->owner_); };
  std::vector<uint64_t> componentSeqs;
  for (GameObject* o : doomed)
    for (auto& c : o->components_)
      componentSeqs.push_back(c->seq_);
  std::sort(componentSeqs.begin(), componentSeqs.end());
  auto componentSeq = [](const Component* c) { return c->seq_; };
  EraseAt(components_, PositionsOf(components_, componentSeqs, componentSeq));
  // Makes FindObjectsOfType() drop its cached pointers before the components behind them are
  // deleted.
  ++componentsStamp_;
  EraseAt(updaters_, PositionsOf(updaters_, componentSeqs, componentSeq));
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), gone), pendingStart_.end());
  pendingAwake_.erase(std::remove_if(pendingAwake_.begin(), pendingAwake_.end(), gone), pendingAwake_.end());
  for (GameObject* o : doomed) {
    Transform* p = o->transform().parent();
    // A surviving parent would otherwise keep a pointer to a deleted child.
    if (p && !p->gameObject().destroyPending_)
      o->transform().SetParent(nullptr, true);
  }
  std::vector<uint64_t> objectSeqs;
  objectSeqs.reserve(doomed.size());
  for (GameObject* o : doomed)
    objectSeqs.push_back(o->seq_);
  std::vector<std::unique_ptr<GameObject>> dying;
  dying.reserve(doomed.size());
  EraseAt(objects_,
          PositionsOf(objects_, objectSeqs, [](const std::unique_ptr<GameObject>& o) { return o->seq_; }),
          &dying);
  // The child list is copied because unparenting changes it during the walk.
  for (auto& o : dying) {
    // Unlink children so no transform points at a deleted one.
    for (Transform* c : std::vector<Transform*>(o->transform().children()))
      c->SetParent(nullptr, true);
  }
  // The objects are deleted here, once none of the world's lists holds them or their components.
  dying.clear();
  if (destroyQueued_)
    flushDestroyed();
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(const std::string& name, SceneBuilder builder) {
  scenes_[name] = std::move(builder);
}

void World::LoadScene(const std::string& name) {
  // The last request of a frame wins; Step() takes it up after destroying what was marked.
  requestedScene_ = name;
}

// Deletes the old scene's objects before returning, so call it from outside a frame; component and
// routine code uses LoadScene().
void World::LoadSceneNow(const std::string& name) {
  buildScene(name);
}

void World::buildScene(const std::string& name) {
  auto it = scenes_.find(name);
  // An unknown name leaves the current scene untouched.
  if (it == scenes_.end()) {
    Log::get().error("Scene '" + name + "' couldn't be loaded: it is not registered");
    return;
  }
  CurrentScope scope(this);
  // A kept ancestor spares everything below it. Objects are marked one by one, not through
  // markDestroy(), which would also take a kept child of a doomed parent; such a child is
  // unparented in the flush and lives on.
  for (auto& o : objects_) {
    bool keep = false;
    for (const Transform* t = &o->transform(); t; t = t->parent())
      if (t->gameObject().keepAlive_)
        keep = true;
    if (!keep && !o->destroyPending_) {
      o->destroyPending_ = true;
      doomed_.push_back(o.get());
    }
  }
  destroyQueued_ = true;
  // The old scene goes before the new one is built, and its OnDestroy calls still see the old
  // activeScene().
  flushDestroyed();
  activeScene_ = name;
  ++buildDepth_;
  it->second(*this);
  if (--buildDepth_ == 0)
    flushAwake();
}

// ---------------------------------------------------------------- routines

void World::StartCoroutine(Routine routine, GameObject* owner) {
  // Takes the coroutine frame over from `routine`; from here the entry is what gets it destroyed.
  Routine::Handle h = routine.release();
  if (!h)
    return;
  auto e = std::make_unique<RoutineEntry>();
  e->root = h;
  if (owner) {
    // Kept as an id, not a pointer, so that runRoutines() can tell when the owner is gone.
    e->owner = owner->id();
    e->owned = true;
  }
  // The routine's first step may start others and make routines_ reallocate; the entry itself does
  // not move. If the routine ends at once, its entry stays until the next purge.
  RoutineEntry* raw = e.get();
  routines_.push_back(std::move(e));
  CurrentScope scope(this);
  driveRoutine(*raw);
}

// Only marks the entries, so a routine that stops itself runs on to its next wait. A null owner
// does not select the ownerless routines.
void World::StopCoroutines(const GameObject* owner) {
  if (!owner)
    return;
  for (auto& e : routines_)
    if (e->owned && e->owner == owner->id())
      e->finished = true;
}

// Finds the innermost awaited routine, the only one that may be resumed: if A awaits B and B
// awaits C, A leads to C.
static Routine::Handle Leaf(Routine::Handle h) {
  while (h.promise().wait == WaitKind::Child && h.promise().child)
    h = h.promise().child;
  return h;
}

// Runs a routine until something in its chain really waits. A finished child hands over to its
// parent and a newly awaited child starts, both within the same call.
void World::driveRoutine(RoutineEntry& entry) {
  Routine::Handle h = Leaf(entry.root);
  for (;;) {
    h.resume();
    auto& p = h.promise();
    if (p.done) {
      // An exception ends only the routine that threw it: it is logged, and a waiting parent is
      // resumed all the same.
      if (p.error) {
        try {
          std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
          Log::get().error(std::string("A routine ended with an exception: ") + ex.what());
        } catch (...) {
          Log::get().error("A routine ended with an unknown exception");
        }
      }
      if (!p.parent) {
        entry.finished = true;
        return;
      }
      Routine::Handle parent = p.parent;
      // Clears the Child wait, so Leaf() does not descend into the finished child again.
      parent.promise().wait = WaitKind::None;
      h = parent;  // the parent goes on at once; it destroys the finished child
      continue;
    }
    if (p.wait == WaitKind::Child && p.child) {
      h = p.child;  // run the awaited routine's first step now
      continue;
    }
    // Read by runRoutines() to keep this wait from being met in the frame or pass that began it.
    p.suspendFrame = time_.frameCount;
    p.suspendTick = routineTick_;
    return;
  }
}

void World::runRoutines(bool endOfFrame) {
  ++routineTick_;
  // Routines started during the pass are left out, having run their first step already. The walk
  // goes by index because they can make routines_ reallocate.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *routines_[i];
    if (e.finished)
      continue;
    if (e.owned) {
      GameObject* o = ObjectRegistry::lookup(e.owner);
      if (!o) {
        e.finished = true;
        continue;
      }
      // The owner is marked but not yet gone; flushDestroyed() will stop the routine.
      if (o->destroyPending_)
        continue;
    }
    Routine::Handle leaf = Leaf(e.root);
    auto& p = leaf.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::Seconds:
        // The small margin absorbs rounding in the summed frame times: a wake time of 0.3 is met
        // at 0.2999995.
        ready = !endOfFrame && time_.time + 1e-6 >= p.wakeTime;
        break;
      case WaitKind::EndOfFrame:
        // Step() makes two passes per frame. A wait begun in the first, say tick 11, is met at
        // tick 12 of the same frame; one begun during tick 12 is met at 14.
        ready = endOfFrame && p.suspendTick < routineTick_;
        break;
      case WaitKind::Until:
        // The condition is tested in the first pass only, and an empty one counts as met.
        ready = !endOfFrame && (!p.until || p.until());
        break;
      case WaitKind::NextFrame:
      case WaitKind::None:
      case WaitKind::Child:
        // A wait begun in frame 7 is met in frame 8 at the earliest.
        ready = !endOfFrame && time_.frameCount > p.suspendFrame;
        break;
    }
    if (ready)
      driveRoutine(e);
  }
  purgeFinishedRoutines();
}

void World::purgeFinishedRoutines() {
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::unique_ptr<RoutineEntry>& e) {
                                   if (!e->finished)
                                     return false;
                                   if (e->root)
                                     e->root.destroy();
                                   return true;
                                 }),
                  routines_.end());
}

// ---------------------------------------------------------------- frame

void World::clickButtons() {
  // The size check also guards the divisions below.
  if (!input_.GetMouseButtonDown(0) || screenW_ <= 0 || screenH_ <= 0)
    return;
  Vec3 p = input_.mousePosition();
  // Button rectangles are in fractions of the screen: x = 360 on a width of 720 gives 0.5.
  float nx = p.x / static_cast<float>(screenW_);
  float ny = p.y / static_cast<float>(screenH_);
  UIButton* best = nullptr;
  for (Component* c : components_) {
    auto* b = dynamic_cast<UIButton*>(c);
    if (!b || !b->interactable || !b->isActiveAndEnabled() || b->gameObject().destroyPending_)
      continue;
    if (!b->rect.contains(nx, ny))
      continue;
    // On equal order the later created button wins: among orders 1, 3, 3 it is the second 3.
    if (!best || b->order >= best->order)
      best = b;
  }
  // Clicked after the walk, since a handler may add components and so change components_.
  if (best)
    best->Click();
}

void World::runStarts() {
  std::vector<Component*> batch;
  // Components added by a Start call collect in the emptied list and wait for the next frame.
  batch.swap(pendingStart_);
  std::vector<Component*> later;
  for (Component* c : batch) {
    if (c->started_ || c->owner_->destroyPending_)
      continue;
    // An inactive component keeps waiting and gets its Start in the first frame that finds it
    // active.
    if (!c->isActiveAndEnabled()) {
      later.push_back(c);
      continue;
    }
    c->started_ = true;
    c->Start();
  }
  // Put in front of those added meanwhile, so older components still start first.
  pendingStart_.insert(pendingStart_.begin(), later.begin(), later.end());
}

void World::runUpdates() {
  // Only what was there when the walk began (a component added by an Update waits for the next
  // frame); those found to keep the base Update leave the list once the walk is over.
  const size_t n = updaters_.size();
  bool empty = false;
  for (size_t i = 0; i < n; ++i) {
    Component* c = updaters_[i];
    if (i + 6 < n)
      __builtin_prefetch(updaters_[i + 6]);  // the walk reads every component through a pointer
    // No Update comes before Start, so a component added after this frame's runStarts() waits a
    // frame.
    if (!c->started_ || c->owner_->destroyPending_ || !c->isActiveAndEnabled())
      continue;
    c->Update();
    empty |= c->emptyUpdate_;
  }
  // They leave only this list; components_ still holds them for clicks and type queries.
  if (empty)
    std::erase_if(updaters_, [](const Component* c) { return c->emptyUpdate_; });
}

void World::runContacts() {
  for (auto [a, b] : physics_->beginContacts()) {
    GameObject& oa = a->gameObject();
    GameObject& ob = b->gameObject();
    auto deliver = [](GameObject& to, Collider& other) {
      // Checked for each side, because the first delivery may have deactivated the other object.
      if (to.destroyed() || !to.activeInHierarchy())
        return;
      // A list of its own, so a handler may add components while it is walked.
      auto comps = to.GetComponents<Component>();
      for (Component* c : comps)
        if (c->enabled())
          c->OnTriggerEnter(other);
    };
    deliver(oa, *b);
    deliver(ob, *a);
  }
}

void World::Step(float deltaTime) {
  CurrentScope scope(this);
  ++time_.frameCount;
  time_.deltaTime = deltaTime;
  time_.time += deltaTime;
  // The clock has already advanced, so posted callbacks see this frame's time.
  if (dispatcher_)
    dispatcher_->runPending();
  // Latched once, before clicks and updates, so they work from the same input.
  input_.latch();
  clickButtons();
  runStarts();
  runUpdates();
  runContacts();
  runRoutines(false);
  if (draw_)
    draw_(*this);
  // Comes after the draw hook, so end-of-frame routines resume once the frame is drawn.
  runRoutines(true);
  flushDestroyed();
  if (!requestedScene_.empty()) {
    std::string next;
    // Emptied before the build, so a LoadScene made by the builder or an OnDestroy is kept for the
    // next frame.
    next.swap(requestedScene_);
    buildScene(next);
  }
}

}  // namespace engine
