// Simulated AdMob banner view.
#include "adclients/AdMobBannerView.h"

#include "adclients/AdSimulator.h"

namespace engine::adclients {

// Plays the life of a banner: a load is recorded, decided by the simulator, and answered after a
// delay through the deliver methods, which raise the events. A successful load puts the banner on
// screen and starts a chain of refresh timers. token_ is non-zero while the banner is on screen,
// and both the timers and Destroy go by it. The callbacks hold weak pointers, so a view that its
// owner drops goes silent, and a view must be owned by a shared_ptr before LoadAd is called.
std::shared_ptr<AdMobBannerView> AdMobBannerView::Create(const std::string& unitId, AdMobAdSize size,
                                                         AdMobAdPosition position) {
  auto b = std::make_shared<AdMobBannerView>(unitId, size, position);
  AdSimulator::instance().record({"Admob", "banner.create", unitId,
                                  std::to_string(size.width) + "x" + std::to_string(size.height) +
                                      (position == AdMobAdPosition::Top ? " Top" : " Bottom")});
  AdMobClient::instance().track(b);
  return b;
}

void AdMobBannerView::LoadAd(const AdMobRequest&) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Admob", "banner.load", unitId_, ""});
  // The call is recorded before this check, so a load on a destroyed view shows in the record but
  // gets no answer.
  if (destroyed_)
    return;
  std::weak_ptr<AdMobBannerView> weak = weak_from_this();
  // The outcome is fixed now, not when the delay ends: a load made before Initialize is decided as
  // not initialised even if start-up follows during the wait.
  const AdLoadAnswer answer = sim.decideLoad("Admob", unitId_, AdMobClient::instance().initialized());
  sim.after(answer.delaySeconds, [weak, answer] {
    auto self = weak.lock();
    // The first answer wins: after a second LoadAd, or a delivery made by hand during the wait,
    // the later answer is dropped.
    if (!self || self->destroyed_ || self->loadAnswered_)
      return;
    if (answer.filled) {
      self->deliverLoaded();
      // The timer chain starts here and not in deliverLoaded, so a loaded event delivered by hand
      // starts no refreshes.
      self->scheduleRefresh();
    } else {
      const AdFailureText text = DescribeAdFailure("Admob", answer.failure, self->unitId_);
      self->deliverFailedToLoad(text.message, text.code);
    }
  });
}

void AdMobBannerView::scheduleRefresh() {
  AdSimulator& sim = AdSimulator::instance();
  const double every = sim.settings().bannerRefreshSeconds;
  // An interval of zero or less turns refreshing off.
  if (every <= 0)
    return;
  std::weak_ptr<AdMobBannerView> weak = weak_from_this();
  sim.after(every, [weak] {
    auto self = weak.lock();
    // A closed or destroyed banner ends the chain here, as no further timer is set.
    if (!self || self->destroyed_ || !self->token_)
      return;
    self->deliverRefresh();
    // Each tick sets the next one and reads the interval again, so a changed setting takes effect
    // after the tick already pending.
    self->scheduleRefresh();
  });
}

void AdMobBannerView::deliverRefresh() {
  // A refreshed banner raises the loaded event again, a failed refresh the failure event; the
  // banner shown so far stays on screen either way.
  const AdLoadAnswer answer =
      AdSimulator::instance().decideLoad("Admob", unitId_, true, AdLoadKind::RefreshReported);
  // The answer's delay is not used: the event is raised within this call.
  if (answer.filled) {
    OnAdLoaded.raise(this, AdEventArgs{});
  } else {
    const AdFailureText text = DescribeAdFailure("Admob", answer.failure, unitId_);
    OnAdFailedToLoad.raise(this, AdErrorEventArgs{text.message, text.code});
  }
}

void AdMobBannerView::Destroy() {
  AdSimulator::instance().record({"Admob", "banner.destroy", unitId_, ""});
  destroyed_ = true;
  // Without a token there is nothing on screen to remove, so a second Destroy adds only a record.
  if (token_)
    AdSimulator::instance().removeAd(token_);
  token_ = 0;
}

void AdMobBannerView::deliverLoaded() {
  loadAnswered_ = true;
  // Keeps a repeated delivery from opening a second banner. The loaded event below is raised in
  // either case.
  if (!token_ && !destroyed_) {
    std::weak_ptr<AdMobBannerView> weak = weak_from_this();
    token_ = AdSimulator::instance().openAd(
        {0, "Admob", "Banner", unitId_, position_ == AdMobAdPosition::Top ? "Top" : "Bottom", -1}, -1,
        [weak](bool) {
          if (auto self = weak.lock()) {
            // Cleared before the event, so a closed handler already sees onScreen() as false.
            self->token_ = 0;
            self->deliverClosed();
          }
        });
    AdSimulator::instance().setPressHandler(token_, [weak] {
      // Counted before the lock, so the click counts even if the view is gone.
      AdSimulator::instance().countClick("Admob");
      if (auto self = weak.lock())
        self->deliverLeavingApplication();
    });
  }
  OnAdLoaded.raise(this, AdEventArgs{});
}

void AdMobBannerView::deliverFailedToLoad(const std::string& message, const std::string& code) {
  loadAnswered_ = true;
  OnAdFailedToLoad.raise(this, AdErrorEventArgs{message, code});
}

void AdMobBannerView::deliverOpening() {
  AdSimulator::instance().countBannerShow("Admob");
  OnAdOpening.raise(this, AdEventArgs{});
}

void AdMobBannerView::deliverClosed() {
  OnAdClosed.raise(this, AdEventArgs{});
}

void AdMobBannerView::deliverLeavingApplication() {
  OnAdLeavingApplication.raise(this, AdEventArgs{});
}

}  // namespace engine::adclients
