// Simulated Unity Ads client.
#include "adclients/UnityAdsClient.h"

#include <algorithm>
#include <cmath>

#include "adclients/AdNetworks.h"
#include "adclients/AdSimulator.h"

namespace engine::adclients {

namespace {
// Prepares placements on request, tracks their readiness, expiry and back-off by id, and reports
// to a list of listeners. Load schedules an answer that either marks the placement ready and
// announces it, or quietly starts a back-off; Show uses up the ready mark and ends in a finish
// result. The banner follows its own path with a single slot, whose callbacks come from the
// options of the latest load and show. Initialize must come before Load, and reset makes
// preparations still under way void by raising an epoch.
const char* kUnityNetwork = "Unity";
}

UnityAdsClient& UnityAdsClient::instance() {
  return AdNetworks::current().unity();
}

void UnityAdsClient::Initialize(const std::string& gameId, bool testMode) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({kUnityNetwork, "initialize", "", gameId + (testMode ? " test" : "")});
  initialized_ = true;
  gameId_ = gameId;
  testMode_ = testMode;
}

// Null and repeated listeners are ignored, so each registered object hears an event once. The
// client keeps plain pointers and does not own them.
void UnityAdsClient::AddListener(UnityAdsListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void UnityAdsClient::RemoveListener(UnityAdsListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

bool UnityAdsClient::IsReady(const std::string& id) {
  // The current banner placement is answered from its own flag, which has no expiry, unlike the
  // entries in ready_.
  if (!bannerId_.empty() && id == bannerId_)
    return bannerReady_;
  auto it = ready_.find(id);
  if (it == ready_.end())
    return false;
  AdSimulator& sim = AdSimulator::instance();
  const double expiry = sim.expirySeconds(kUnityNetwork);
  // An ad is still ready at exactly the expiry age and drops out just beyond it. Erasing the entry
  // is why this query is not const.
  if (expiry > 0 && sim.now() - it->second > expiry) {
    // Expired: no longer ready until the app loads the placement again.
    ready_.erase(it);
    return false;
  }
  return true;
}

double UnityAdsClient::retryDelay(int failures) {
  if (failures <= 0)
    return 0;
  // ldexp gives 2 to the power of the failure count: 1 gives 2, 3 gives 8, 5 gives 32, and 6 gives
  // 64, cut to 60. Capping the exponent at 6 keeps long failure runs from growing the number
  // needlessly.
  return std::min(60.0, std::ldexp(1.0, std::min(failures, 6)));
}

int UnityAdsClient::failuresInARow(const std::string& id) const {
  auto it = failures_.find(id);
  return it == failures_.end() ? 0 : it->second;
}

// The back-off ends at its exact time: with a limit of 108, a load at 107.9 is refused and one at
// 108 is taken.
bool UnityAdsClient::IsBusy(const std::string& id) const {
  if (preparing_.count(id))
    return true;
  auto it = backoffUntil_.find(id);
  return it != backoffUntil_.end() && AdSimulator::instance().now() < it->second;
}

bool UnityAdsClient::Load(const std::string& id) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({kUnityNetwork, "load", id, ""});
  if (!initialized_) {
    // Listeners are called before Load returns, not through a scheduled step.
    deliverError("NOT_INITIALIZED: Unity Ads is not initialized");
    return false;
  }
  if (IsBusy(id))
    return false;
  ready_.erase(id);
  const AdLoadAnswer answer = sim.decideLoad(kUnityNetwork, id, true);
  // The answer carries the epoch of its request. After a reset the numbers differ and the late
  // answer is dropped, so it cannot mark a placement ready in the cleared client.
  const uint64_t epoch = epoch_;
  // Marked as preparing only when the answer was really scheduled; otherwise the placement would
  // stay busy with no answer coming to release it.
  if (sim.after(answer.delaySeconds, [this, id, answer, epoch] {
        if (epoch == epoch_)
          answerPreparation(id, answer);
      }))
    preparing_.insert(id);
  return true;
}

void UnityAdsClient::answerPreparation(const std::string& id, const AdLoadAnswer& answer) {
  preparing_.erase(id);
  AdSimulator& sim = AdSimulator::instance();
  if (answer.filled) {
    // A fill wipes the failure history, so the next no-fill starts again at 2 seconds.
    failures_.erase(id);
    backoffUntil_.erase(id);
    deliverReady(id);
    return;
  }
  // No fill: the placement is just not ready (no callback, as the network does); the next load
  // is taken after the back-off.
  sim.countSilentFailure(kUnityNetwork);
  // A missing entry counts from zero, so the first no-fill gives 1. For a third one in a row at
  // time 100, the delay is 8 and loads are refused until 108.
  const int failures = ++failures_[id];
  const double delay = retryDelay(failures);
  backoffUntil_[id] = sim.now() + delay;
  sim.record({kUnityNetwork, "nofill", id, std::to_string(static_cast<int>(delay))});
}

void UnityAdsClient::Show(const std::string& id) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({kUnityNetwork, "show", id, ""});
  if (!IsReady(id)) {
    sim.countFailureReports(kUnityNetwork);
    if (!sim.after(0.0, [this, id] { deliverFinish(id, UnityShowResult::Failed); }) &&
        sim.mode() == AdSimMode::Threaded)
      deliverFinish(id, UnityShowResult::Failed);
    return;
  }
  // The ad is used up when the show begins, so the placement needs another Load before it can be
  // shown again.
  ready_.erase(id);
  // The client does not know whether the app shows the placement as an interstitial or a rewarded
  // video: the overlay asks the app's mediation for the kind.
  sim.showFullScreen(
      {0, kUnityNetwork, "FullScreen", id, "", 0}, [this, id] { deliverStart(id); },
      [this, id](bool closedByUser) {
        deliverFinish(id, closedByUser ? UnityShowResult::Skipped : UnityShowResult::Finished);
      },
      // Unity Ads' listener has no click callback: a press is only counted.
      [] { AdSimulator::instance().countClick(kUnityNetwork, false); });
}

void UnityAdsClient::SetBannerPosition(UnityBannerPosition position) {
  AdSimulator::instance().record({kUnityNetwork, "banner.setPosition", "",
                                  position == UnityBannerPosition::TopCenter ? "TopCenter" : "BottomCenter"});
  bannerPosition_ = position;
}

void UnityAdsClient::LoadBanner(const std::string& id, const UnityBannerLoadOptions& options) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({kUnityNetwork, "banner.load", id, ""});
  // There is one banner slot: loading another placement replaces the id and options and clears
  // readiness until the answer arrives.
  bannerId_ = id;
  bannerLoad_ = options;
  bannerReady_ = false;
  const AdLoadAnswer answer = sim.decideLoad(kUnityNetwork, id, initialized_);
  const uint64_t epoch = epoch_;
  sim.after(answer.delaySeconds, [this, answer, epoch] {
    if (epoch != epoch_)
      return;
    if (answer.filled)
      deliverBannerLoaded();
    else
      deliverBannerError(DescribeAdFailure(kUnityNetwork, answer.failure, bannerId_).message);
  });
}

void UnityAdsClient::ShowBanner(const std::string& id, const UnityBannerOptions& options) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({kUnityNetwork, "banner.show", id, ""});
  bannerShow_ = options;
  if (!bannerReady_ || id != bannerId_)
    return;
  // The old ad is removed before its token is overwritten, as the token is the only handle to it.
  if (bannerToken_)
    sim.removeAd(bannerToken_);
  const char* where = bannerPosition_ == UnityBannerPosition::TopCenter ? "Top" : "Bottom";
  bannerToken_ = sim.openAd({0, kUnityNetwork, "Banner", id, where, -1}, -1, [this](bool) {
    bannerToken_ = 0;
    deliverBannerHidden();
  });
  // The options are read at the time of the press, so the click callback of the latest ShowBanner
  // is used. The counter is also told whether such a callback exists.
  sim.setPressHandler(bannerToken_, [this] {
    AdSimulator::instance().countClick(kUnityNetwork, static_cast<bool>(bannerShow_.clickCallback));
    if (bannerShow_.clickCallback)
      bannerShow_.clickCallback();
  });
  sim.after(0.0, [this] { deliverBannerShown(); });
}

// Without destroy the banner stays ready and can be shown again at once; with destroy it needs a
// new LoadBanner.
void UnityAdsClient::HideBanner(bool destroy) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({kUnityNetwork, "banner.hide", bannerId_, destroy ? "destroy" : ""});
  // Noted before the token is cleared, so the hide callback is scheduled only if a banner was on
  // screen.
  bool wasShown = bannerToken_ != 0;
  if (bannerToken_)
    sim.removeAd(bannerToken_);
  bannerToken_ = 0;
  if (destroy)
    bannerReady_ = false;
  if (wasShown)
    sim.after(0.0, [this] { deliverBannerHidden(); });
}

void UnityAdsClient::deliverReady(const std::string& id) {
  ready_[id] = AdSimulator::instance().now();
  // Iterates over a copy because a callback may add or remove listeners, which would invalidate
  // iterators of the live list. A listener added meanwhile first hears the next event.
  auto copy = listeners_;
  for (UnityAdsListener* l : copy)
    l->OnUnityAdsReady(id);
}

void UnityAdsClient::deliverError(const std::string& message) {
  // Each listener gets its own report, so the count passed on is the number of listeners.
  AdSimulator::instance().countFailureReports(kUnityNetwork, listeners_.size());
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
}

void UnityAdsClient::deliverBannerLoaded() {
  bannerReady_ = true;
  if (bannerLoad_.loadCallback)
    bannerLoad_.loadCallback();
}

void UnityAdsClient::deliverBannerError(const std::string& message) {
  bannerReady_ = false;
  if (bannerLoad_.errorCallback)
    bannerLoad_.errorCallback(message);
}

// A shown banner is counted only when there is a show callback to report it to.
void UnityAdsClient::deliverBannerShown() {
  if (!bannerShow_.showCallback)
    return;
  AdSimulator::instance().countBannerShow(kUnityNetwork);
  bannerShow_.showCallback();
}

void UnityAdsClient::deliverBannerHidden() {
  if (bannerShow_.hideCallback)
    bannerShow_.hideCallback();
}

void UnityAdsClient::reset() {
  // Raised, not set back to zero, so that it differs from the epoch held by every earlier request.
  ++epoch_;
  listeners_.clear();
  ready_.clear();
  preparing_.clear();
  backoffUntil_.clear();
  failures_.clear();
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
