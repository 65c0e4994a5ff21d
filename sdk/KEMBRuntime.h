// KEMBRuntime: everything the SDK keeps for a run, owned by one object. The static facade
// (KEMBManager, KEMBLocalization, AdvertManager::getInstance/Instance, the TopOn router and the
// simulated clients' instance()) is its thin front: each reads the runtime in force.
//
// What it owns, in the order of creation:
//   1. the simulated ad networks (engine::adclients::AdNetworks: simulator, then the AdMob, TopOn
//      and Unity Ads clients), put in force for the runtime's life;
//   2. the TopOn router, the one listener of the TopOn services;
//   3. the facade state of KEMBManager (KEMBManagerState);
//   4. the string table of KEMBLocalization;
//   5. the ad manager slot, empty until the first AdvertManager::getInstance (KEMBManager::init).
// Destruction runs the other way: the facade state lets go of the ad manager, the ad manager goes
// (its placements and controllers, which detach from the router and the clients), then the string
// table, the facade state, the router, and last the networks (clients, then the simulator, which
// stops its worker thread). The runtime stays in force until all of that is done, so a controller
// going away still reaches its router and client; then the one in force before is back.
//
// A program or test makes a Scope after the platform is installed and ends it before the platform
// goes (the ad manager reads the platform when it is made, the simulator posts to the platform's
// dispatcher). Without any Scope the process runtime serves: made on first use, never destroyed
// (the order of destruction of statics at exit is not known), and using the networks' own process
// default instead of owning networks of its own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBManagerState.h"

namespace engine::adclients {
class AdNetworks;
}

namespace Kemb {

class AdvertManager;
namespace advertisement::TopOn {
class AdvertTopOnRouter;
}

class KEMBRuntime {
 public:
  // How the simulated networks of a fresh runtime answer.
  enum class Networks {
    Threaded,  // as in play: loads and shows are answered after their latency
    Manual,    // tests: nothing is answered by itself; tests deliver every callback
  };

  ~KEMBRuntime();
  KEMBRuntime(const KEMBRuntime&) = delete;
  KEMBRuntime& operator=(const KEMBRuntime&) = delete;

  // The runtime in force: the innermost Scope's, else the process runtime.
  static KEMBRuntime& current();

  advertisement::TopOn::AdvertTopOnRouter& topOnRouter() { return *m_topOnRouter; }
  KEMBManagerState& facadeState() { return *m_facadeState; }
  KEMBLocalization::State& strings() { return *m_strings; }

  // The ad manager, or none before the first getInstance.
  AdvertManager* adManager() const { return m_adManagerInstance.load(std::memory_order_acquire); }
  // Takes the ad manager made by the first getInstance (called under AdvertManager's class-wide
  // lock); answers it.
  AdvertManager* adoptAdManager(std::unique_ptr<AdvertManager> manager);

  // A fresh runtime in force for the life of the scope (a run of the app, a test, a fuzz input, a
  // benchmark), then the one before back.
  class Scope {
   public:
    explicit Scope(Networks networks);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    KEMBRuntime& runtime() { return *m_runtime; }

   private:
    std::unique_ptr<KEMBRuntime> m_runtime;
    KEMBRuntime* m_previous = nullptr;
  };

 private:
  // `networks` none: the process runtime, on the networks' process default.
  explicit KEMBRuntime(std::unique_ptr<engine::adclients::AdNetworks> networks);
  static KEMBRuntime* install(KEMBRuntime* runtime);

  std::unique_ptr<engine::adclients::AdNetworks> m_networks;
  engine::adclients::AdNetworks* m_previousNetworks = nullptr;
  std::unique_ptr<advertisement::TopOn::AdvertTopOnRouter> m_topOnRouter;
  std::unique_ptr<KEMBManagerState> m_facadeState;
  std::unique_ptr<KEMBLocalization::State> m_strings;
  std::unique_ptr<AdvertManager> m_adManager;
  std::atomic<AdvertManager*> m_adManagerInstance{nullptr};

  static inline std::atomic<KEMBRuntime*> s_current{nullptr};
};

}  // namespace Kemb
