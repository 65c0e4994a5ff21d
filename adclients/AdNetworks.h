// AdNetworks: the simulated ad networks of one run, as one object. It owns the shared simulator
// and the AdMob, TopOn and Unity Ads clients; AdSimulator::instance(), AdMobClient::instance(),
// TopOnClient::instance() and UnityAdsClient::instance() answer the parts of the AdNetworks in
// force. The SDK's runtime (sdk/KEMBRuntime.h) owns one and puts it in force for its life; tests
// of this layer alone use a Scope.
//
// Order: created simulator first, then the AdMob, TopOn and Unity Ads clients; destroyed in the
// reverse order, so the clients can still record calls on the simulator while they go, and the
// simulator goes last (it stops and joins its worker thread; answers it already handed to a
// dispatcher find it gone and do nothing).
#pragma once

#include <atomic>
#include <memory>

#include "adclients/AdSimulator.h"

namespace engine::adclients {

class AdMobClient;
class TopOnClient;
class UnityAdsClient;

class AdNetworks {
 public:
  // Fresh networks: the simulator with default settings in `mode`, clients not started.
  explicit AdNetworks(AdSimMode mode = AdSimMode::Threaded);
  ~AdNetworks();
  AdNetworks(const AdNetworks&) = delete;
  AdNetworks& operator=(const AdNetworks&) = delete;

  // The networks in force: the most recently put in force (install), else the process's own,
  // made on first use and never destroyed (the order of destruction of statics at exit is not
  // known, and code running then may still talk to a client).
  static AdNetworks& current();
  // Puts `networks` in force (nullptr: back to the process's own); answers the previous one.
  // Main thread, and never while a callback of the networks runs.
  static AdNetworks* install(AdNetworks* networks);

  AdSimulator& simulator() { return *simulator_; }
  AdMobClient& admob() { return *admob_; }
  TopOnClient& topon() { return *topon_; }
  UnityAdsClient& unity() { return *unity_; }

  // Fresh networks in force for the life of the scope (tests of the networks, one run), then
  // the previous ones back.
  class Scope {
   public:
    explicit Scope(AdSimMode mode = AdSimMode::Manual);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    AdNetworks& networks() { return *networks_; }

   private:
    std::unique_ptr<AdNetworks> networks_;
    AdNetworks* previous_ = nullptr;
  };

 private:
  std::unique_ptr<AdSimulator> simulator_;
  std::unique_ptr<AdMobClient> admob_;
  std::unique_ptr<TopOnClient> topon_;
  std::unique_ptr<UnityAdsClient> unity_;

  static inline std::atomic<AdNetworks*> s_current{nullptr};
};

}  // namespace engine::adclients
