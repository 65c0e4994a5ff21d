// AdNetworks: creation and destruction order of the simulated networks, and the one in force.
#include "adclients/AdNetworks.h"

#include "adclients/AdMobClient.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"

namespace engine::adclients {

AdNetworks::AdNetworks(AdSimMode mode)
    : simulator_(new AdSimulator()),
      admob_(new AdMobClient()),
      topon_(new TopOnClient()),
      unity_(new UnityAdsClient()) {
  simulator_->setMode(mode);
}

AdNetworks::~AdNetworks() {
  unity_.reset();
  topon_.reset();
  admob_.reset();
  simulator_.reset();
}

AdNetworks& AdNetworks::current() {
  if (AdNetworks* n = s_current.load(std::memory_order_acquire))
    return *n;
  static AdNetworks* process = new AdNetworks();
  return *process;
}

AdNetworks* AdNetworks::install(AdNetworks* networks) {
  return s_current.exchange(networks, std::memory_order_acq_rel);
}

AdNetworks::Scope::Scope(AdSimMode mode) : networks_(std::make_unique<AdNetworks>(mode)) {
  previous_ = install(networks_.get());
}

AdNetworks::Scope::~Scope() {
  // The networks stay in force while they are destroyed: a client going away may still reach the
  // simulator through AdSimulator::instance().
  networks_.reset();
  install(previous_);
}

}  // namespace engine::adclients
