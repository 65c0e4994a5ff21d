// Simulated Unity Ads client.
#include "engine/adclients/UnityAdsClient.h"

#include <algorithm>

#include "engine/adclients/AdSimulator.h"

namespace engine::adclients {

// Tracks which Unity placements have an ad ready and tells the registered listeners when one
// becomes ready, starts, finishes or fails. A placement becomes known when it is first asked
// about, is prepared once the client is initialized, and is prepared again after each finish. The
// banner runs beside this in a single slot with its own id, ready flag, screen token and
// callbacks.
UnityAdsClient& UnityAdsClient::instance() {
  // Never destroyed: the SDK's ad controllers, owned by a process-wide singleton, still talk to
  // the client while the process exits.
  static UnityAdsClient* client = new UnityAdsClient();
  return *client;
}

void UnityAdsClient::Initialize(const std::string& gameId, bool testMode) {
  AdSimulator::instance().record({"Unity", "initialize", "", gameId + (testMode ? " test" : "")});
  initialized_ = true;
  gameId_ = gameId;
  testMode_ = testMode;
  // Placements asked about before initialization get their first preparation here. The insert
  // inside preparePlacement finds each id already present, so known_ does not change during the
  // loop.
  for (const std::string& id : known_)
    if (!ready_.count(id))
      preparePlacement(id);
}

void UnityAdsClient::AddListener(UnityAdsListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void UnityAdsClient::RemoveListener(UnityAdsListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

bool UnityAdsClient::IsReady(const std::string& id) {
  if (!bannerId_.empty() && id == bannerId_)
    return bannerReady_;
  // The first question about an id registers it and, once initialized, starts its preparation;
  // later ones only read the result, so polling does not pile up requests.
  if (!known_.count(id)) {
    known_.insert(id);
    if (initialized_)
      preparePlacement(id);
  }
  return ready_.count(id) != 0;
}

void UnityAdsClient::preparePlacement(const std::string& id) {
  known_.insert(id);
  AdSimulator& sim = AdSimulator::instance();
  sim.after(sim.settings().latencySeconds, [this, id] {
    // Preparations may overlap; one that finds the id ready ends without drawing a fill decision.
    if (ready_.count(id))
      return;
    if (AdSimulator::instance().decideFill())
      deliverReady(id);
    else
      deliverError("No fill for placement " + id);
  });
}

void UnityAdsClient::Show(const std::string& id) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Unity", "show", id, ""});
  if (!ready_.count(id)) {
    if (!sim.after(0.0, [this, id] { deliverFinish(id, UnityShowResult::Failed); }) &&
        sim.mode() == AdSimMode::Threaded)
      deliverFinish(id, UnityShowResult::Failed);
    return;
  }
  ready_.erase(id);
  // Leaving out the first letter matches both "Rewarded" and "rewarded": "rewardedVideo" is listed
  // as RewardVideo, "video" as Interstitial. Only the label depends on this.
  const bool rewarded = id.find("ewarded") != std::string::npos;
  sim.showFullScreen(
      {0, "Unity", rewarded ? "RewardVideo" : "Interstitial", id, "", 0}, [this, id] { deliverStart(id); },
      [this, id](bool closedByUser) {
        deliverFinish(id, closedByUser ? UnityShowResult::Skipped : UnityShowResult::Finished);
      });
}

void UnityAdsClient::SetBannerPosition(UnityBannerPosition position) {
  AdSimulator::instance().record({"Unity", "banner.setPosition", "",
                                  position == UnityBannerPosition::TopCenter ? "TopCenter" : "BottomCenter"});
  bannerPosition_ = position;
}

void UnityAdsClient::LoadBanner(const std::string& id, const UnityBannerLoadOptions& options) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Unity", "banner.load", id, ""});
  // Replaces the single slot; the answer below uses whichever id and callbacks are current when it
  // runs.
  bannerId_ = id;
  bannerLoad_ = options;
  bannerReady_ = false;
  sim.after(sim.settings().latencySeconds, [this] {
    if (AdSimulator::instance().decideFill())
      deliverBannerLoaded();
    else
      deliverBannerError("No fill for banner " + bannerId_);
  });
}

void UnityAdsClient::ShowBanner(const std::string& id, const UnityBannerOptions& options) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Unity", "banner.show", id, ""});
  bannerShow_ = options;
  if (!bannerReady_ || id != bannerId_)
    return;
  // removeAd runs no end handler, so swapping the entry does not report the old banner as hidden.
  if (bannerToken_)
    sim.removeAd(bannerToken_);
  const char* where = bannerPosition_ == UnityBannerPosition::TopCenter ? "Top" : "Bottom";
  bannerToken_ = sim.openAd({0, "Unity", "Banner", id, where, -1}, -1, [this](bool) {
    bannerToken_ = 0;
    deliverBannerHidden();
  });
  sim.after(0.0, [this] { deliverBannerShown(); });
}

void UnityAdsClient::HideBanner(bool destroy) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"Unity", "banner.hide", bannerId_, destroy ? "destroy" : ""});
  // Read before the token is cleared. The end handler does not run on removal, so the hidden
  // callback is queued below, and only if a banner was up.
  bool wasShown = bannerToken_ != 0;
  if (bannerToken_)
    sim.removeAd(bannerToken_);
  bannerToken_ = 0;
  // Without destroy a ready banner stays ready and can be shown again without another load.
  if (destroy)
    bannerReady_ = false;
  if (wasShown)
    sim.after(0.0, [this] { deliverBannerHidden(); });
}

void UnityAdsClient::deliverReady(const std::string& id) {
  known_.insert(id);
  ready_.insert(id);
  // Iterating over a copy lets a listener add or remove listeners from its callback; changes apply
  // from the next event.
  auto copy = listeners_;
  for (UnityAdsListener* l : copy)
    l->OnUnityAdsReady(id);
}

void UnityAdsClient::deliverError(const std::string& message) {
  auto copy = listeners_;
  for (UnityAdsListener* l : copy)
    l->OnUnityAdsDidError(message);
}

void UnityAdsClient::deliverStart(const std::string& id) {
  auto copy = listeners_;
  for (UnityAdsListener* l : copy)
    l->OnUnityAdsDidStart(id);
}

void UnityAdsClient::deliverFinish(const std::string& id, UnityShowResult result) {
  ready_.erase(id);
  auto copy = listeners_;
  for (UnityAdsListener* l : copy)
    l->OnUnityAdsDidFinish(id, result);
  // Runs for a failed show too, so a placement that had no fill gets another try.
  if (initialized_)
    preparePlacement(id);
}

void UnityAdsClient::deliverBannerLoaded() {
  // Set before the callback, so that it can call ShowBanner at once.
  bannerReady_ = true;
  if (bannerLoad_.loadCallback)
    bannerLoad_.loadCallback();
}

void UnityAdsClient::deliverBannerError(const std::string& message) {
  bannerReady_ = false;
  if (bannerLoad_.errorCallback)
    bannerLoad_.errorCallback(message);
}

void UnityAdsClient::deliverBannerShown() {
  if (bannerShow_.showCallback)
    bannerShow_.showCallback();
}

void UnityAdsClient::deliverBannerHidden() {
  if (bannerShow_.hideCallback)
    bannerShow_.hideCallback();
}

void UnityAdsClient::reset() {
  listeners_.clear();
  known_.clear();
  ready_.clear();
  initialized_ = false;
  gameId_.clear();
  testMode_ = false;
  bannerPosition_ = UnityBannerPosition::BottomCenter;
  bannerLoad_ = {};
  bannerShow_ = {};
  bannerId_.clear();
  bannerReady_ = false;
  bannerToken_ = 0;
}

}  // namespace engine::adclients
