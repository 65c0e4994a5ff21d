// Simulated AdMob rewarded ad.
#include "engine/adclients/AdMobRewardedAd.h"

#include "engine/adclients/AdSimulator.h"

namespace engine::adclients {

// Plays out a rewarded ad: load, show, reward and close. Its scheduled callbacks each capture a
// shared_ptr to the ad, so it must be under shared ownership, as Create arranges; shared_from_this
// throws otherwise.
std::shared_ptr<AdMobRewardedAd> AdMobRewardedAd::Create(const std::string& unitId) {
  auto ad = std::make_shared<AdMobRewardedAd>(unitId);
  AdSimulator::instance().record({"Admob", "rewarded.create", unitId, ""});
  AdMobClient::instance().track(ad);
  return ad;
}

void AdMobRewardedAd::LoadAd(const AdMobRequest&) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Admob", "rewarded.load", unitId_, ""});
  // The pending answer keeps the object alive: a replaced rewarded ad still reports.
  auto self = shared_from_this();
  sim.after(sim.settings().latencySeconds, [self] {
    // Both outcomes set this flag, so only the first of several pending loads is answered.
    if (self->loadAnswered_)
      return;
    if (AdSimulator::instance().decideFill())
      self->deliverLoaded();
    else
      self->deliverFailedToLoad("Request Error: No ad to show.");
  });
}

void AdMobRewardedAd::Show() {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Admob", "rewarded.show", unitId_, ""});
  auto self = shared_from_this();
  if (!loaded_) {
    // The failure is normally queued for the main thread rather than raised inside Show. If
    // scheduling is refused in Threaded mode it is raised directly instead; in Manual mode nothing
    // is raised and the test delivers it.
    if (!sim.after(0.0, [self] { self->deliverFailedToShow("Ad is not ready."); }) &&
        sim.mode() == AdSimMode::Threaded)
      deliverFailedToShow("Ad is not ready.");
    return;
  }
  loaded_ = false;
  sim.showFullScreen(
      {0, "Admob", "RewardVideo", unitId_, "", 0}, [self] { self->deliverOpening(); },
      [self](bool closedByUser) {
        // Time running out passes false, which raises the reward and then the close; the close
        // button passes true, which raises the close alone.
        if (!closedByUser)
          self->deliverEarnedReward();
        self->deliverClosed();
      });
}

void AdMobRewardedAd::deliverLoaded() {
  loadAnswered_ = true;
  loaded_ = true;
  OnAdLoaded.raise(this, AdEventArgs{});
}

void AdMobRewardedAd::deliverFailedToLoad(const std::string& message) {
  loadAnswered_ = true;
  loaded_ = false;
  OnAdFailedToLoad.raise(this, AdErrorEventArgs{message});
}

void AdMobRewardedAd::deliverOpening() {
  OnAdOpening.raise(this, AdEventArgs{});
}

void AdMobRewardedAd::deliverFailedToShow(const std::string& message) {
  OnAdFailedToShow.raise(this, AdErrorEventArgs{message});
}

void AdMobRewardedAd::deliverEarnedReward() {
  OnUserEarnedReward.raise(this, AdMobReward{});
}

void AdMobRewardedAd::deliverClosed() {
  OnAdClosed.raise(this, AdEventArgs{});
}

}  // namespace engine::adclients
