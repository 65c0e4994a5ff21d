// Frame order, object lifetime, scene loads and routines of the world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Records every hook it receives into a shared journal as "<name>.<hook>".
class Probe : public Component {
 public:
  Probe(std::vector<std::string>* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  void Awake() override { log("Awake"); }
  void Start() override { log("Start"); }
  void Update() override { log("Update"); }
  void OnDestroy() override { log("OnDestroy"); }

 private:
  void log(const char* hook) { journal_->push_back(name_ + "." + hook); }
  std::vector<std::string>* journal_;
  std::string name_;
};

std::vector<std::string> Only(const std::vector<std::string>& j, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& s : j)
    if (s.rfind(prefix, 0) == 0)
      out.push_back(s);
  return out;
}

}  // namespace

TEST(WorldOrder, SceneRunsEveryAwakeBeforeAnyStartAndStartBeforeFirstUpdate) {
  std::vector<std::string> j;  // outlives the world, whose teardown still reports OnDestroy
  World w;
  w.RegisterScene("S", [&](World& world) {
    world.CreateObject("a")->AddComponent<Probe>(&j, "a");
    world.CreateObject("b")->AddComponent<Probe>(&j, "b");
    j.push_back("built");
  });
  w.LoadSceneNow("S");
  w.Step(0.02f);
  w.Step(0.02f);
  std::vector<std::string> expected = {"built",    "a.Awake",  "b.Awake",  "a.Start", "b.Start",
                                       "a.Update", "b.Update", "a.Update", "b.Update"};
  EXPECT_EQ(j, expected);
}

TEST(WorldOrder, FramePhasesRunInTheDocumentedOrder) {
  std::vector<std::string> j;  // outlives the world, whose teardown still reports OnDestroy
  World w;
  struct Phases : Component {
    std::vector<std::string>* j;
    explicit Phases(std::vector<std::string>* jj) : j(jj) {}
    void Start() override {
      StartCoroutine(Next());
      StartCoroutine(End());
    }
    void Update() override { j->push_back("update"); }
    Routine Next() {
      for (;;) {
        co_await NextFrame{};
        j->push_back("routine");
      }
    }
    Routine End() {
      for (;;) {
        co_await EndOfFrame{};
        j->push_back("endofframe");
      }
    }
  };
  w.CreateObject("p")->AddComponent<Phases>(&j);
  w.setDrawHook([&](World&) { j.push_back("draw"); });
  w.Step(0.02f);
  j.clear();
  w.Step(0.02f);
  std::vector<std::string> expected = {"update", "routine", "draw", "endofframe"};
  EXPECT_EQ(j, expected);
}

TEST(WorldLifetime, DestroyIsDeferredToTheEndOfTheFrameAndHandlesReadEmptyAfter) {
  std::vector<std::string> j;  // outlives the world, whose teardown still reports OnDestroy
  World w;
  GameObject* parent = w.CreateObject("parent");
  GameObject* child = w.CreateObject("child", &parent->transform());
  auto* probe = child->AddComponent<Probe>(&j, "child");
  Handle<GameObject> hp = parent->handle();
  Handle<Probe> hc = probe->handle<Probe>();
  w.Step(0.02f);

  struct Killer : Component {
    GameObject* target;
    bool afterDestroyStillThere = false;
    explicit Killer(GameObject* t) : target(t) {}
    void Update() override {
      if (!target)
        return;
      world().Destroy(target);
      afterDestroyStillThere = world().Find("parent") != nullptr;
      target = nullptr;
    }
  };
  auto* killer = w.CreateObject("killer")->AddComponent<Killer>(parent);
  w.Step(0.02f);  // killer starts
  w.Step(0.02f);  // killer destroys
  EXPECT_TRUE(killer->afterDestroyStillThere);
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  EXPECT_EQ(w.Find("child"), nullptr);
  EXPECT_EQ(Only(j, "child.OnDestroy").size(), 1u);
}

// An object destroyed from another's OnDestroy goes in the same end-of-frame flush, after it: its
// own OnDestroy runs and its handle reads empty (it is neither kept nor lost half-removed).
TEST(WorldLifetime, AnObjectDestroyedFromOnDestroyGoesTooWithItsOwnOnDestroy) {
  std::vector<std::string> j;
  World w;
  struct Chain : Probe {
    GameObject* next = nullptr;
    Chain(std::vector<std::string>* j, std::string n) : Probe(j, std::move(n)) {}
    void OnDestroy() override {
      Probe::OnDestroy();
      if (next)
        world().Destroy(next);
    }
  };
  GameObject* first = w.CreateObject("first");
  GameObject* second = w.CreateObject("second");
  second->AddComponent<Probe>(&j, "second");
  first->AddComponent<Chain>(&j, "first")->next = second;
  Handle<GameObject> h1 = first->handle(), h2 = second->handle();
  w.Step(0.02f);
  w.Destroy(first);
  w.Step(0.02f);
  EXPECT_FALSE(h1);
  EXPECT_FALSE(h2);
  EXPECT_EQ(Only(j, "second.OnDestroy"), std::vector<std::string>{"second.OnDestroy"});
  EXPECT_TRUE(w.objects().empty());
}

// Renderers, colliders and other components that keep the base Update leave the per-frame walk;
// the others go on in creation order, also across destructions of objects in between, of a child
// and then its parent in the same frame, and of objects made while they run.
TEST(WorldLifetime, UpdatesKeepCreationOrderAcrossDestructionsAndSilentComponents) {
  std::vector<std::string> j;
  World w;
  struct Silent : Component {};
  std::vector<GameObject*> objects;
  for (int i = 0; i < 6; ++i) {
    GameObject* o = w.CreateObject("o" + std::to_string(i));
    o->AddComponent<Silent>();
    o->AddComponent<Probe>(&j, "o" + std::to_string(i));
    o->AddComponent<Silent>();
    objects.push_back(o);
  }
  GameObject* child = w.CreateObject("child", &objects[3]->transform());
  child->AddComponent<Probe>(&j, "child");
  w.Step(0.02f);
  w.Step(0.02f);
  j.clear();
  w.Destroy(objects[1]);
  w.Destroy(child);
  w.Destroy(objects[3]);  // the child is marked twice: it still goes once
  w.Step(0.02f);          // updates, then the three go
  EXPECT_EQ(Only(j, "child.OnDestroy").size(), 1u);
  GameObject* late = w.CreateObject("late");
  late->AddComponent<Probe>(&j, "late");
  j.clear();
  w.Step(0.02f);
  w.Step(0.02f);
  std::vector<std::string> expected = {"late.Start", "o0.Update",   "o2.Update",  "o4.Update",
                                       "o5.Update",  "late.Update", "o0.Update",  "o2.Update",
                                       "o4.Update",  "o5.Update",   "late.Update"};
  EXPECT_EQ(j, expected);
  std::vector<std::string> names;
  for (GameObject* o : w.objects())
    names.push_back(o->name());
  EXPECT_EQ(names, std::vector<std::string>({"o0", "o2", "o4", "o5", "late"}));
  EXPECT_EQ(w.FindObjectsOfType<Silent>().size(), 8u);
}

// The per-type lists a query keeps must follow every add and every destruction, for the type
// asked and for a base of it, across a scene load too.
TEST(WorldFind, ObjectsOfTypeFollowAddsDestructionsAndLoads) {
  struct Shape : Component {};
  struct Disc : Shape {};
  World w;
  w.RegisterScene("S", [](World& world) { world.CreateObject("fresh")->AddComponent<Disc>(); });
  GameObject* a = w.CreateObject("a");
  Shape* sa = a->AddComponent<Shape>();
  EXPECT_EQ(w.FindObjectsOfType<Shape>(), std::vector<Shape*>({sa}));
  EXPECT_TRUE(w.FindObjectsOfType<Disc>().empty());
  GameObject* b = w.CreateObject("b");
  Disc* db = b->AddComponent<Disc>();
  EXPECT_EQ(w.FindObjectsOfType<Shape>(), std::vector<Shape*>({sa, db}));
  EXPECT_EQ(w.FindObjectsOfType<Disc>(), std::vector<Disc*>({db}));
  w.Destroy(a);  // marked: still found until the frame ends
  EXPECT_EQ(w.FindObjectsOfType<Shape>().size(), 2u);
  w.Step(0.02f);
  EXPECT_EQ(w.FindObjectsOfType<Shape>(), std::vector<Shape*>({db}));
  Disc* dc = w.CreateObject("c")->AddComponent<Disc>();
  EXPECT_EQ(w.FindObjectsOfType<Disc>(), std::vector<Disc*>({db, dc}));
  w.LoadScene("S");
  w.Step(0.02f);
  const std::vector<Disc*> after = w.FindObjectsOfType<Disc>();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]->gameObject().name(), "fresh");
}

TEST(WorldLifetime, HandleOfAReusedSlotStaysEmpty) {
  World w;
  GameObject* a = w.CreateObject("a");
  Handle<GameObject> ha = a->handle();
  w.Destroy(a);
  w.Step(0.02f);
  GameObject* b = w.CreateObject("b");  // may take a's slot
  EXPECT_FALSE(ha);
  EXPECT_TRUE(b->handle());
}

// Two worlds created one after the other and deleted in creation order: nothing may keep naming
// the first one (Camera::main reads the current world).
TEST(WorldCurrent, NoWorldIsCurrentOutsideAFrameSoADeletedOneIsNeverNamed) {
  auto a = std::make_unique<World>();
  auto b = std::make_unique<World>();
  EXPECT_EQ(World::current(), nullptr);
  a.reset();
  b.reset();
  EXPECT_EQ(World::current(), nullptr);
  EXPECT_EQ(Camera::main(), nullptr);
}

// Each span names its own world, and a world stepped inside another's frame hands the outer one
// back when it is done.
TEST(WorldCurrent, FramesSceneBuildsAndRoutinesNameTheirOwnWorld) {
  struct Seen : Component {
    std::vector<const World*>* seen;
    World* inner = nullptr;
    explicit Seen(std::vector<const World*>* s, World* i = nullptr) : seen(s), inner(i) {}
    void Awake() override { seen->push_back(World::current()); }
    void Update() override {
      if (inner)
        inner->Step(0.02f);
      seen->push_back(World::current());
    }
  };
  std::vector<const World*> seen;
  World outer;
  World inner;
  inner.CreateObject("i")->AddComponent<Seen>(&seen);  // Awake outside any span
  outer.RegisterScene("S", [&](World& w) { w.CreateObject("o")->AddComponent<Seen>(&seen, &inner); });
  outer.LoadSceneNow("S");  // Awake during the build
  outer.Step(0.02f);        // outer Update steps inner (its Update), then records
  EXPECT_EQ(seen, (std::vector<const World*>{nullptr, &outer, &inner, &outer}));
  EXPECT_EQ(World::current(), nullptr);

  double wake = -1;
  auto r = [&]() -> Routine {
    wake = World::current() ? World::current()->time().time : -2;
    co_await WaitForSeconds{1};
  };
  outer.StartCoroutine(r());  // started between frames: its first step still sees its world
  EXPECT_NEAR(wake, 0.02, 1e-9);
}

TEST(WorldScenes, LoadKeepsOnlyObjectsKeptAliveWithTheirChildren) {
  World w;
  w.RegisterScene("A", [](World& world) {
    GameObject* keep = world.CreateObject("keep");
    world.CreateObject("keepchild", &keep->transform());
    world.DontDestroyOnLoad(keep);
    world.CreateObject("dropped");
  });
  w.RegisterScene("B", [](World& world) { world.CreateObject("fresh"); });
  w.LoadSceneNow("A");
  w.Step(0.02f);
  w.LoadScene("B");
  EXPECT_NE(w.Find("dropped"), nullptr) << "the load waits for the end of the frame";
  w.Step(0.02f);
  EXPECT_EQ(w.activeScene(), "B");
  EXPECT_NE(w.Find("keep"), nullptr);
  EXPECT_NE(w.Find("keepchild"), nullptr);
  EXPECT_EQ(w.Find("dropped"), nullptr);
  EXPECT_NE(w.Find("fresh"), nullptr);
}

TEST(WorldScenes, ObjectsCreatedDuringUpdateStartNextFrame) {
  std::vector<std::string> j;  // outlives the world, whose teardown still reports OnDestroy
  World w;
  struct Spawner : Component {
    std::vector<std::string>* j;
    bool done = false;
    explicit Spawner(std::vector<std::string>* jj) : j(jj) {}
    void Update() override {
      if (done)
        return;
      done = true;
      world().CreateObject("late")->AddComponent<Probe>(j, "late");
      j->push_back("spawned");
    }
  };
  w.CreateObject("s")->AddComponent<Spawner>(&j);
  w.Step(0.02f);
  w.Step(0.02f);
  std::vector<std::string> expected = {"late.Awake", "spawned", "late.Start", "late.Update"};
  EXPECT_EQ(j, expected);
}

TEST(WorldQueries, FindAndCountSkipInactiveObjects) {
  World w;
  w.CreateObject("e1")->setTag("Enemy");
  GameObject* e2 = w.CreateObject("e2");
  e2->setTag("Enemy");
  GameObject* holder = w.CreateObject("holder");
  GameObject* e3 = w.CreateObject("e3", &holder->transform());
  e3->setTag("Enemy");
  EXPECT_EQ(w.CountActiveWithTag("Enemy"), 3);
  holder->SetActive(false);
  EXPECT_EQ(w.CountActiveWithTag("Enemy"), 2);
  e2->setTag("Untagged");
  EXPECT_EQ(w.CountActiveWithTag("Enemy"), 1);
  EXPECT_EQ(w.Find("e3"), nullptr);
  EXPECT_EQ(w.FindWithTag("Enemy")->name(), "e1");
}

namespace {
struct Waiter : Component {
  float seconds;
  uint64_t resumedFrame = 0;
  explicit Waiter(float s) : seconds(s) {}
  void Start() override { StartCoroutine(Run()); }
  Routine Run() {
    co_await WaitForSeconds{seconds};
    resumedFrame = world().time().frameCount;
  }
};
}  // namespace

TEST(WorldRoutines, WaitForOneSecondResumesInTheFirstFramePastIt) {
  World w;
  auto* waiter = w.CreateObject("w")->AddComponent<Waiter>(1.0f);
  w.Step(0.02f);  // frame 1: Start, routine waits until time 0.02 + 1
  for (int i = 0; i < 49; ++i)
    w.Step(0.02f);
  EXPECT_EQ(waiter->resumedFrame, 0u) << "frame 50 is at 1.00 s, not yet one second after 0.02";
  w.Step(0.02f);
  EXPECT_EQ(waiter->resumedFrame, 51u);
}

TEST(WorldRoutines, RoutineEndsWithItsObject) {
  World w;
  int ticks = 0;
  struct Ticker : Component {
    int* ticks;
    explicit Ticker(int* t) : ticks(t) {}
    void Start() override { StartCoroutine(Run()); }
    Routine Run() {
      for (;;) {
        ++*ticks;
        co_await NextFrame{};
      }
    }
  };
  GameObject* o = w.CreateObject("t");
  o->AddComponent<Ticker>(&ticks);
  w.Step(0.02f);
  w.Step(0.02f);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(w.routineCount(), 1u);
  w.Destroy(o);
  w.Step(0.02f);
  EXPECT_EQ(w.routineCount(), 0u);
  int before = ticks;
  w.Step(0.02f);
  EXPECT_EQ(ticks, before);
}

TEST(WorldRoutines, YieldPublishesACurrentValueAndChildRoutinesRunToTheirEnd) {
  std::vector<int> order;
  auto child = [&]() -> Routine {
    order.push_back(1);
    co_await NextFrame{};
    order.push_back(2);
  };
  auto parent = [&]() -> Routine {
    co_yield true;
    co_await child();
    order.push_back(3);
  };
  Routine r = parent();
  ASSERT_TRUE(r.MoveNext());
  EXPECT_TRUE(std::any_cast<bool>(r.current()));
  ASSERT_TRUE(r.MoveNext());
  EXPECT_EQ(order, (std::vector<int>{1}));
  EXPECT_FALSE(r.MoveNext());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(WorldRoutines, StartCoroutineRunsUpToTheFirstWaitAtOnce) {
  World w;
  bool ran = false;
  auto r = [&]() -> Routine {
    ran = true;
    co_await WaitForSeconds{5};
  };
  w.StartCoroutine(r());
  EXPECT_TRUE(ran);
}

TEST(WorldInput, PressClicksTheTopmostVisibleButtonUnderThePointer) {
  World w;
  w.setScreenSize(100, 200);
  std::vector<std::string> clicks;
  auto button = [&](const char* name, Rect r, int order) {
    GameObject* o = w.CreateObject(name);
    auto* b = o->AddComponent<UIButton>();
    b->rect = r;
    b->order = order;
    b->AddListener([&clicks, name] { clicks.push_back(name); });
    return o;
  };
  button("low", {0, 0, 1, 1}, 0);
  GameObject* high = button("high", {0, 0, 0.5f, 0.5f}, 1);
  w.input().pushPointerDown({10, 10});
  w.Step(0.02f);
  w.input().pushPointerDown({90, 190});
  w.Step(0.02f);
  high->SetActive(false);
  w.input().pushPointerDown({10, 10});
  w.Step(0.02f);
  w.Step(0.02f);  // no press: nothing
  EXPECT_EQ(clicks, (std::vector<std::string>{"high", "low", "low"}));
}
