// The world: scene objects, registered scenes and the frame loop. One frame runs, in order:
//  1. callbacks posted from other threads   2. input latch and UI button clicks
//  3. Start of components created since the last frame   4. Update of every active component
//  5. trigger contacts begun this frame   6. routines that are due   7. draw
//  8. end-of-frame routines   9. destruction of what was marked   10. a requested scene load
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Prefab.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace engine {

class Dispatcher;

using SceneBuilder = std::function<void(World&)>;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world being stepped, building a scene or template, or starting a routine; nullptr
  // between those spans (so it never names a world that has gone away).
  static World* current();

  // --- objects ---
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // An instance of the template at its own pose, at the scene root.
  GameObject* Instantiate(const Prefab& prefab);
  // At a world pose, under `parent` if given (the pose stays the given world pose).
  GameObject* Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent = nullptr);
  // As a child of `parent`, placed by the template's own pose taken relative to the parent.
  GameObject* Instantiate(const Prefab& prefab, Transform& parent);
  // Marks the object and its descendants; they are destroyed at the end of the frame.
  void Destroy(GameObject* object);
  // The object (with its hierarchy) survives scene loads.
  void DontDestroyOnLoad(GameObject* object);

  GameObject* Find(const std::string& name) const;  // active objects only
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  int CountActiveWithTag(const std::string& tag) const;
  // Every component of type T (or derived), live or marked, active or not, in creation order. The
  // walk over all components is kept per type until a component is added or destroyed, so a
  // per-frame query (the window drawing what the world shows) costs what it finds.
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    TypeList& list = byType_[std::type_index(typeid(T))];
    if (list.stamp != componentsStamp_) {
      list.found.clear();
      for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c))
          list.found.push_back(t);
      list.stamp = componentsStamp_;
    }
    std::vector<T*> out;
    out.reserve(list.found.size());
    for (void* t : list.found)
      out.push_back(static_cast<T*>(t));
    return out;
  }
  template <class T>
  T* FindObjectOfType() const {
    for (Component* c : components_)
      if (auto* t = dynamic_cast<T*>(c))
        return t;
    return nullptr;
  }
  // The live objects (those marked for destruction included), in creation order.
  std::vector<GameObject*> objects() const;

  // --- scenes ---
  void RegisterScene(const std::string& name, SceneBuilder builder);
  // Builds the scene in place of the current one at the end of this frame.
  void LoadScene(const std::string& name);
  // Builds a scene at once (start-up and tests); Awake runs for all its components.
  void LoadSceneNow(const std::string& name);
  const std::string& activeScene() const { return activeScene_; }
  // The scene a LoadScene of this frame asked for (built at the frame's end), or empty.
  const std::string& pendingScene() const { return requestedScene_; }
  bool hasScene(const std::string& name) const { return scenes_.count(name) != 0; }

  // --- frame ---
  void Step(float deltaTime);
  const Time& time() const { return time_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Physics& physics() { return *physics_; }
  const Physics& physics() const { return *physics_; }
  Random& random() { return random_; }
  void setDispatcher(Dispatcher* d) { dispatcher_ = d; }
  // The dispatcher whose callbacks this world runs at the start of each frame, or nullptr.
  Dispatcher* dispatcher() const { return dispatcher_; }
  void setDrawHook(std::function<void(World&)> hook) { draw_ = std::move(hook); }
  void setScreenSize(int w, int h) {
    screenW_ = w;
    screenH_ = h;
  }
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }
  void RequestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // --- routines ---
  // Runs the routine up to its first wait; it then lives until it ends or `owner` is destroyed
  // (no owner: until it ends or the world goes away).
  void StartCoroutine(Routine routine, GameObject* owner = nullptr);
  void StopCoroutines(const GameObject* owner);
  size_t routineCount() const { return routines_.size(); }

 private:
  friend class GameObject;
  friend class Component;
  struct RoutineEntry;
  class CurrentScope;

  void componentAdded(Component* c);
  void flushAwake();
  void runStarts();
  void runUpdates();
  void runContacts();
  void runRoutines(bool endOfFrame);
  void flushDestroyed();
  void buildScene(const std::string& name);
  void markDestroy(GameObject* o);
  void clickButtons();
  GameObject* instantiateAt(const Prefab& prefab, Vec3 localPos, Quat localRot, Transform* parent,
                            bool worldPose);
  void driveRoutine(RoutineEntry& entry);
  // Destroys the routines that ended or were stopped.
  void purgeFinishedRoutines();

  std::vector<std::unique_ptr<GameObject>> objects_;  // in creation order
  std::vector<Component*> components_;                // in creation order
  // What FindObjectsOfType found per type (as T*, erased), and the components_ stamp it is of.
  struct TypeList {
    uint64_t stamp = 0;
    std::vector<void*> found;
  };
  mutable std::unordered_map<std::type_index, TypeList> byType_;
  uint64_t componentsStamp_ = 1;      // steps whenever components_ changes
  std::vector<Component*> updaters_;  // components_ less those whose Update is the base's
  std::vector<Component*> pendingAwake_;
  std::vector<GameObject*> doomed_;  // marked for destruction since the last flush, in any order
  uint64_t nextSeq_ = 1;             // creation order of objects and components
  std::vector<Component*> pendingStart_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  int buildDepth_ = 0;
  bool destroyQueued_ = false;
  uint64_t routineTick_ = 0;

  std::map<std::string, SceneBuilder> scenes_;
  std::string activeScene_;
  std::string requestedScene_;

  Time time_;
  Input input_;
  std::unique_ptr<Physics> physics_;
  Random random_;
  Dispatcher* dispatcher_ = nullptr;
  std::function<void(World&)> draw_;
  int screenW_ = 720;
  int screenH_ = 1280;
  bool quit_ = false;
};

}  // namespace engine
