// Simulated AdMob rewarded ad.
#include "adclients/AdMobRewardedAd.h"

#include "adclients/AdSimulator.h"

namespace engine::adclients {

// Takes a rewarded ad from load through show to reward and close, recording each request and
// raising events from the simulator's callbacks. LoadAd sets the loaded state through the deliver
// methods; Show uses it up and reports a missing or expired ad with an event. The callbacks of
// both load and show hold the ad strongly, so it still reports after its owner lets go. This needs
// an ad that is already owned by a shared_ptr.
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
  const AdLoadAnswer answer = sim.decideLoad("Admob", unitId_, AdMobClient::instance().initialized());
  sim.after(answer.delaySeconds, [self, answer] {
    // An earlier answer is the one thing that stops this one, since this class has no destroyed
    // state.
    if (self->loadAnswered_)
      return;
    if (answer.filled) {
      self->deliverLoaded();
    } else {
      const AdFailureText text = DescribeAdFailure("Admob", answer.failure, self->unitId_);
      self->deliverFailedToLoad(text.message, text.code);
    }
  });
}

bool AdMobRewardedAd::IsLoaded() const {
  if (!loaded_)
    return false;
  AdSimulator& sim = AdSimulator::instance();
  const double expiry = sim.expirySeconds("Admob");
  // An ad exactly as old as the expiry still counts as loaded, and an expiry of zero or less turns
  // ageing off.
  return expiry <= 0 || sim.now() - loadedAt_ <= expiry;
}

void AdMobRewardedAd::Show() {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Admob", "rewarded.show", unitId_, ""});
  auto self = shared_from_this();
  if (!IsLoaded()) {
    // Handing the event to the simulator with no delay lets Show return first. If after answers
    // false, Threaded mode raises it right here; in another mode nothing is raised, and a test can
    // deliver the event itself.
    if (!sim.after(0.0, [self] { self->deliverFailedToShow("Ad is not ready."); }) &&
        sim.mode() == AdSimMode::Threaded)
      deliverFailedToShow("Ad is not ready.");
    return;
  }
  // One load pays for one show: a repeated Show during this one gets the failed-to-show event.
  loaded_ = false;
  sim.showFullScreen(
      {0, "Admob", "RewardVideo", unitId_, "", 0}, [self] { self->deliverOpening(); },
      [self](bool closedByUser) {
        // Watched to the end, the reward comes before the closed event, so a closed handler can
        // already know whether it was earned. Closed by the user, just the closed event follows.
        if (!closedByUser)
          self->deliverEarnedReward();
        self->deliverClosed();
      },
      // The rewarded ad has no click event: a press is only counted.
      [] { AdSimulator::instance().countClick("Admob", false); });
}

void AdMobRewardedAd::deliverLoaded() {
  loadAnswered_ = true;
  // Set before the event, so a loaded handler can call Show directly.
  loaded_ = true;
  loadedAt_ = AdSimulator::instance().now();
  OnAdLoaded.raise(this, AdEventArgs{});
}

void AdMobRewardedAd::deliverFailedToLoad(const std::string& message, const std::string& code) {
  loadAnswered_ = true;
  loaded_ = false;
  OnAdFailedToLoad.raise(this, AdErrorEventArgs{message, code});
}

void AdMobRewardedAd::deliverOpening() {
  OnAdOpening.raise(this, AdEventArgs{});
}

void AdMobRewardedAd::deliverFailedToShow(const std::string& message) {
  // No code is given here, so Code stays empty.
  OnAdFailedToShow.raise(this, AdErrorEventArgs{message});
}

void AdMobRewardedAd::deliverEarnedReward() {
  // The reward is the default one, 10 coins, whatever the unit id.
  OnUserEarnedReward.raise(this, AdMobReward{});
}

void AdMobRewardedAd::deliverClosed() {
  OnAdClosed.raise(this, AdEventArgs{});
}

}  // namespace engine::adclients
