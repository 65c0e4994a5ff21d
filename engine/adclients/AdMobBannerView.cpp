// Simulated AdMob banner view.
#include "engine/adclients/AdMobBannerView.h"

#include "engine/adclients/AdSimulator.h"

namespace engine::adclients {

// Runs one banner from creation through load to removal, with the simulator supplying the delay,
// the fill decision and the screen entry. A load schedules an answer, and a filled one puts the
// banner on screen at once, with no separate show call. The view has to be owned by a shared_ptr,
// as Create arranges, because its callbacks find it through weak_from_this.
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
  if (destroyed_)
    return;
  std::weak_ptr<AdMobBannerView> weak = weak_from_this();
  sim.after(sim.settings().latencySeconds, [weak] {
    auto self = weak.lock();
    // loadAnswered_ is set by either outcome and not cleared here, so two loads pending together
    // produce one load event.
    if (!self || self->destroyed_ || self->loadAnswered_)
      return;
    if (AdSimulator::instance().decideFill())
      self->deliverLoaded();
    else
      self->deliverFailedToLoad("Request Error: No ad to show.");
  });
}

void AdMobBannerView::Destroy() {
  AdSimulator::instance().record({"Admob", "banner.destroy", unitId_, ""});
  destroyed_ = true;
  // removeAd skips the end handler, so destroying a visible banner raises no OnAdClosed.
  if (token_)
    AdSimulator::instance().removeAd(token_);
  token_ = 0;
}

void AdMobBannerView::deliverLoaded() {
  loadAnswered_ = true;
  // Token 0 means nothing is on screen; a repeated delivery raises OnAdLoaded again but opens no
  // second entry.
  if (!token_ && !destroyed_) {
    std::weak_ptr<AdMobBannerView> weak = weak_from_this();
    token_ = AdSimulator::instance().openAd(
        {0, "Admob", "Banner", unitId_, position_ == AdMobAdPosition::Top ? "Top" : "Bottom", -1}, -1,
        [weak](bool) {
          if (auto self = weak.lock()) {
            self->token_ = 0;
            self->deliverClosed();
          }
        });
  }
  OnAdLoaded.raise(this, AdEventArgs{});
}

void AdMobBannerView::deliverFailedToLoad(const std::string& message) {
  loadAnswered_ = true;
  OnAdFailedToLoad.raise(this, AdErrorEventArgs{message});
}

void AdMobBannerView::deliverOpening() {
  OnAdOpening.raise(this, AdEventArgs{});
}

void AdMobBannerView::deliverClosed() {
  OnAdClosed.raise(this, AdEventArgs{});
}

void AdMobBannerView::deliverLeavingApplication() {
  OnAdLeavingApplication.raise(this, AdEventArgs{});
}

}  // namespace engine::adclients
