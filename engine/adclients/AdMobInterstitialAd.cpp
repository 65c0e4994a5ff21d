// Simulated AdMob interstitial.
#include "engine/adclients/AdMobInterstitialAd.h"

#include "engine/adclients/AdSimulator.h"

namespace engine::adclients {

// Takes one interstitial through load, show and close. A pending load holds only a weak reference,
// so it lapses if the ad is gone, while a shown ad is held strongly by its callbacks. The two load
// answers update the load state before raising their event, so a handler already sees the new
// state.
std::shared_ptr<AdMobInterstitialAd> AdMobInterstitialAd::Create(const std::string& unitId) {
  auto ad = std::make_shared<AdMobInterstitialAd>(unitId);
  AdSimulator::instance().record({"Admob", "interstitial.create", unitId, ""});
  AdMobClient::instance().track(ad);
  return ad;
}

void AdMobInterstitialAd::LoadAd(const AdMobRequest&) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Admob", "interstitial.load", unitId_, ""});
  if (destroyed_)
    return;
  std::weak_ptr<AdMobInterstitialAd> weak = weak_from_this();
  sim.after(sim.settings().latencySeconds, [weak] {
    auto self = weak.lock();
    // An answer that arrives after Destroy, or after an earlier answer, is discarded before a fill
    // decision is drawn, so it leaves the seeded sequence untouched.
    if (!self || self->destroyed_ || self->loadAnswered_)
      return;
    if (AdSimulator::instance().decideFill())
      self->deliverLoaded();
    else
      self->deliverFailedToLoad("Request Error: No ad to show.");
  });
}

void AdMobInterstitialAd::Show() {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Admob", "interstitial.show", unitId_, ""});
  if (!IsLoaded())
    return;
  // The loaded ad is spent before it opens, not when it closes.
  loaded_ = false;
  // The ad keeps itself alive while it is on screen.
  auto self = shared_from_this();
  // The flag telling who ended the ad is ignored: an early close and a finished one both raise
  // OnAdClosed.
  sim.showFullScreen(
      {0, "Admob", "Interstitial", unitId_, "", 0}, [self] { self->deliverOpening(); },
      [self](bool) { self->deliverClosed(); });
}

void AdMobInterstitialAd::Destroy() {
  AdSimulator::instance().record({"Admob", "interstitial.destroy", unitId_, ""});
  destroyed_ = true;
  loaded_ = false;
}

void AdMobInterstitialAd::deliverLoaded() {
  loadAnswered_ = true;
  loaded_ = true;
  OnAdLoaded.raise(this, AdEventArgs{});
}

void AdMobInterstitialAd::deliverFailedToLoad(const std::string& message) {
  loadAnswered_ = true;
  loaded_ = false;
  OnAdFailedToLoad.raise(this, AdErrorEventArgs{message});
}

void AdMobInterstitialAd::deliverOpening() {
  OnAdOpening.raise(this, AdEventArgs{});
}

void AdMobInterstitialAd::deliverClosed() {
  OnAdClosed.raise(this, AdEventArgs{});
}

void AdMobInterstitialAd::deliverLeavingApplication() {
  OnAdLeavingApplication.raise(this, AdEventArgs{});
}

}  // namespace engine::adclients
