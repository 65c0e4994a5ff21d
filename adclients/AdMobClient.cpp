// Simulated AdMob client: start-up and the test registry of ad objects.
#include "adclients/AdMobClient.h"

#include "adclients/AdMobBannerView.h"
#include "adclients/AdMobInterstitialAd.h"
#include "adclients/AdMobRewardedAd.h"
#include "adclients/AdNetworks.h"
#include "adclients/AdSimulator.h"

namespace engine::adclients {

// Holds the start-up state of the simulated AdMob client and the ad objects that tests look up.
// The client belongs to the AdNetworks in force, so fetch it anew after another one is installed.
// Initialize sets the flag that the ad objects pass to the simulator when a load is decided. Their
// Create methods hand each new ad to track, and the last... lookups search what it stored until
// reset.
AdMobClient& AdMobClient::instance() {
  return AdNetworks::current().admob();
}

void AdMobClient::Initialize(std::function<void(const AdMobInitStatus&)> onComplete) {
  AdMobClient& c = instance();
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Admob", "initialize", "", ""});
  // Set before the completion callback runs, so a load made in between already counts as
  // initialised.
  c.initialized_ = true;
  ++c.initCount_;
  if (!onComplete)
    return;
  // When after answers false, the status is delivered here, before Initialize returns.
  if (!sim.after(sim.settings().latencySeconds, [onComplete] { onComplete(AdMobInitStatus{}); }))
    onComplete(AdMobInitStatus{});
}

namespace {
template <class T>
std::shared_ptr<T> lastOf(const std::vector<std::shared_ptr<T>>& list, const std::string& unitId) {
  // Searches from the newest. With units a, b, a created in that order, "b" finds the second and
  // an empty id the third.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (unitId.empty() || (*it)->unitId() == unitId)
      return *it;
  return nullptr;
}
}  // namespace

std::shared_ptr<AdMobBannerView> AdMobClient::lastBanner(const std::string& unitId) const {
  return lastOf(banners_, unitId);
}
std::shared_ptr<AdMobInterstitialAd> AdMobClient::lastInterstitial(const std::string& unitId) const {
  return lastOf(interstitials_, unitId);
}
std::shared_ptr<AdMobRewardedAd> AdMobClient::lastRewarded(const std::string& unitId) const {
  return lastOf(rewarded_, unitId);
}

void AdMobClient::reset() {
  initialized_ = false;
  initCount_ = 0;
  // Drops the client's references; an ad also held elsewhere lives on.
  banners_.clear();
  interstitials_.clear();
  rewarded_.clear();
}

void AdMobClient::track(const std::shared_ptr<AdMobBannerView>& b) {
  // In other modes a stored pointer would keep the ad alive until reset and defeat the weak
  // pointers in its callbacks.
  if (AdSimulator::instance().mode() == AdSimMode::Manual)
    banners_.push_back(b);
}
void AdMobClient::track(const std::shared_ptr<AdMobInterstitialAd>& i) {
  if (AdSimulator::instance().mode() == AdSimMode::Manual)
    interstitials_.push_back(i);
}
void AdMobClient::track(const std::shared_ptr<AdMobRewardedAd>& r) {
  if (AdSimulator::instance().mode() == AdSimMode::Manual)
    rewarded_.push_back(r);
}

}  // namespace engine::adclients
