// Simulated AdMob interstitial.
#include "adclients/AdMobInterstitialAd.h"

#include "adclients/AdSimulator.h"

namespace engine::adclients {

// Takes an interstitial from load to close, recording each request and raising events from the
// simulator's callbacks. LoadAd leads to deliverLoaded or deliverFailedToLoad, and Show uses up a
// loaded ad and passes on opening, press and close. loaded_ and loadedAt_ tie the two together
// through IsLoaded. A waiting load holds the ad weakly, a running show holds it strongly, so the
// ad must be owned by a shared_ptr.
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
  const AdLoadAnswer answer = sim.decideLoad("Admob", unitId_, AdMobClient::instance().initialized());
  sim.after(answer.delaySeconds, [weak, answer] {
    auto self = weak.lock();
    // Drops the answer if the ad is gone or destroyed, or has been answered already, so one object
    // reports one load by this path.
    if (!self || self->destroyed_ || self->loadAnswered_)
      return;
    if (answer.filled) {
      self->deliverLoaded();
    } else {
      const AdFailureText text = DescribeAdFailure("Admob", answer.failure, self->unitId_);
      self->deliverFailedToLoad(text.message, text.code);
    }
  });
}

bool AdMobInterstitialAd::IsLoaded() const {
  if (!loaded_ || destroyed_)
    return false;
  AdSimulator& sim = AdSimulator::instance();
  const double expiry = sim.expirySeconds("Admob");
  // The limit itself still counts as loaded: with an expiry of 3600 and a load at 100, the ad is
  // good at 3700 but not at 3701. An expiry of zero or less means no ageing.
  return expiry <= 0 || sim.now() - loadedAt_ <= expiry;
}

void AdMobInterstitialAd::Show() {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Admob", "interstitial.show", unitId_, ""});
  // The show is already on record, but no event tells the caller that it did nothing.
  if (!IsLoaded())
    return;
  // Cleared before the ad opens, so a second Show, even from an opening handler, finds nothing
  // loaded.
  loaded_ = false;
  // The ad keeps itself alive while it is on screen.
  auto self = shared_from_this();
  sim.showFullScreen(
      {0, "Admob", "Interstitial", unitId_, "", 0}, [self] { self->deliverOpening(); },
      [self](bool) { self->deliverClosed(); },
      [self] {
        AdSimulator::instance().countClick("Admob");
        self->deliverLeavingApplication();
      });
}

void AdMobInterstitialAd::Destroy() {
  AdSimulator::instance().record({"Admob", "interstitial.destroy", unitId_, ""});
  // A waiting load answer checks this flag and gives up; the callbacks of a running show do not,
  // so its closed event still arrives.
  destroyed_ = true;
  loaded_ = false;
}

void AdMobInterstitialAd::deliverLoaded() {
  loadAnswered_ = true;
  // State comes before the event, so a loaded handler can call Show at once.
  loaded_ = true;
  loadedAt_ = AdSimulator::instance().now();
  OnAdLoaded.raise(this, AdEventArgs{});
}

void AdMobInterstitialAd::deliverFailedToLoad(const std::string& message, const std::string& code) {
  loadAnswered_ = true;
  loaded_ = false;
  OnAdFailedToLoad.raise(this, AdErrorEventArgs{message, code});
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
