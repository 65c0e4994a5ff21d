// KEMBRuntime: creation and destruction order of what the SDK keeps for a run, and the runtime in
// force.
#include "sdk/KEMBRuntime.h"

#include "adclients/AdNetworks.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"

namespace Kemb {

// Builds and tears down the objects behind the SDK's static calls and keeps one atomic pointer to
// the runtime they read. A Scope constructs its runtime first and swaps it in afterwards; the
// pointer it gets back is what its destructor restores. With null networks nothing is installed,
// and the destructor then has nothing to put back.
KEMBRuntime::KEMBRuntime(std::unique_ptr<engine::adclients::AdNetworks> networks)
    : m_networks(std::move(networks)) {
  if (m_networks)
    m_previousNetworks = engine::adclients::AdNetworks::install(m_networks.get());
  m_topOnRouter.reset(new advertisement::TopOn::AdvertTopOnRouter());
  m_facadeState = std::make_unique<KEMBManagerState>();
  m_strings = std::make_unique<KEMBLocalization::State>();
}

KEMBRuntime::~KEMBRuntime() {
  // Both raw pointers to the ad manager are cleared before it is deleted, so adManager() answers
  // null while its destructor runs.
  m_facadeState->m_adManager = nullptr;
  m_adManagerInstance.store(nullptr, std::memory_order_release);
  m_adManager.reset();
  m_strings.reset();
  m_facadeState.reset();
  m_topOnRouter.reset();
  if (m_networks) {
    m_networks.reset();
    engine::adclients::AdNetworks::install(m_previousNetworks);
  }
}

KEMBRuntime& KEMBRuntime::current() {
  // The process runtime is not stored in s_current: null there means no Scope, so an outermost
  // Scope restores null and calls fall through to it.
  if (KEMBRuntime* r = s_current.load(std::memory_order_acquire))
    return *r;
  static KEMBRuntime* process = new KEMBRuntime(nullptr);
  return *process;
}

KEMBRuntime* KEMBRuntime::install(KEMBRuntime* runtime) {
  return s_current.exchange(runtime, std::memory_order_acq_rel);
}

AdvertManager* KEMBRuntime::adoptAdManager(std::unique_ptr<AdvertManager> manager) {
  m_adManager = std::move(manager);
  // Pairs with the acquire load in adManager(): a thread that sees the pointer also sees the
  // finished manager.
  m_adManagerInstance.store(m_adManager.get(), std::memory_order_release);
  return m_adManager.get();
}

KEMBRuntime::Scope::Scope(Networks networks) {
  using engine::adclients::AdSimMode;
  m_runtime.reset(new KEMBRuntime(std::make_unique<engine::adclients::AdNetworks>(
      networks == Networks::Manual ? AdSimMode::Manual : AdSimMode::Threaded)));
  m_previous = install(m_runtime.get());
}

KEMBRuntime::Scope::~Scope() {
  m_runtime.reset();  // in force while it goes (see the header)
  install(m_previous);
}

}  // namespace Kemb
