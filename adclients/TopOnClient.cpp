// Simulated TopOn client and its banner, interstitial and rewarded-video services.
#include "adclients/TopOnClient.h"

#include "adclients/AdNetworks.h"
#include "adclients/AdSimulator.h"

namespace engine::adclients {

namespace {
// Turns load and show requests per placement id into simulator events and hands the outcomes to
// one listener per service. A load is recorded, decided at once and answered later through a
// deliver method, which updates the ready and pending state before it calls the listener. A show
// checks that state, opens the ad in the simulator and passes on its show, close and click events.
// The banner also keeps a token per shown ad, which ties its refresh timer to that one show. Loads
// depend on the client having been started first, and reset clears all of this state.
const char* kTopOnNetwork = "TopOn";

// Answers a load after the latency with fill or failure, once per outstanding request.
template <class Service>
void scheduleLoadAnswer(Service* service, std::set<std::string>& pending, const std::string& id) {
  // The answer is fixed when the load is requested, so calling start during the latency does not
  // change the outcome of a load made before it.
  AdSimulator& sim = AdSimulator::instance();
  if (pending.count(id))
    return;  // the client answers one outstanding request per placement id
  // The id stays pending until deliverLoaded, deliverLoadFail or reset removes it; until then
  // further loads of it get no answer of their own.
  pending.insert(id);
  const AdLoadAnswer answer = sim.decideLoad(kTopOnNetwork, id, TopOnClient::instance().started());
  sim.after(answer.delaySeconds, [service, id, answer] {
    if (answer.filled) {
      service->deliverLoaded(id);
    } else {
      const AdFailureText text = DescribeAdFailure(kTopOnNetwork, answer.failure, id);
      service->deliverLoadFail(id, text.code, text.message);
    }
  });
}

// Compares the load time with the network's age limit, and a limit of zero or less means no
// expiry. With a limit of 3600, an ad loaded at 100 is still fresh at 3700 and stale at 3701. A
// stale entry stays in the map until a new load overwrites its time.
bool fresh(const std::map<std::string, double>& ready, const std::string& id) {
  auto it = ready.find(id);
  if (it == ready.end())
    return false;
  AdSimulator& sim = AdSimulator::instance();
  const double expiry = sim.expirySeconds(kTopOnNetwork);
  return expiry <= 0 || sim.now() - it->second <= expiry;
}
}  // namespace

// ---- banner ----

void TopOnBannerService::loadBannerAd(const std::string& id, const std::map<std::string, std::any>& extras) {
  std::string detail;
  // The size only feeds the recorded detail, for example "320x50 px". The pointer form of any_cast
  // gives null for a value of another type, so a wrong extra leaves the detail empty instead of
  // throwing.
  if (auto it = extras.find(kBannerSizeKey); it != extras.end())
    if (const auto* size = std::any_cast<TopOnSize>(&it->second))
      detail =
          std::to_string(size->width) + "x" + std::to_string(size->height) + (size->usesPixel ? " px" : "");
  AdSimulator::instance().record({kTopOnNetwork, "banner.load", id, detail});
  scheduleLoadAnswer(this, pending_, id);
}

// Showing does not use up the loaded banner: its id stays in ready_, so it can be shown again or
// moved without another load. A banner that is not ready is recorded but gets no callback.
void TopOnBannerService::showBannerAd(const std::string& id, TopOnBannerPosition position) {
  AdSimulator& sim = AdSimulator::instance();
  const char* where = position == TopOnBannerPosition::Top ? "Top" : "Bottom";
  sim.record({kTopOnNetwork, "banner.show", id, where});
  if (!ready(id))
    return;
  // The earlier ad of this id is taken down first, since shown_ holds a single token per
  // placement.
  if (auto it = shown_.find(id); it != shown_.end())
    sim.removeAd(it->second);
  const uint64_t token = sim.openAd({0, kTopOnNetwork, "Banner", id, where, -1}, -1, [this, id](bool) {
    shown_.erase(id);
    if (listener_)
      listener_->onAdCloseButtonTapped(id, TopOnCallbackInfo{});
  });
  // The new token replaces the old one, which makes the refresh timer of the earlier show stop
  // itself.
  shown_[id] = token;
  sim.setPressHandler(token, [this, id] {
    AdSimulator::instance().countClick(kTopOnNetwork);
    if (listener_)
      listener_->onAdClick(id, TopOnCallbackInfo{});
  });
  // The impression is reported from a scheduled step, not from inside this call. It checks shown_
  // again, so a banner removed in the meantime reports none.
  sim.after(0.0, [this, id] {
    if (listener_ && shown_.count(id)) {
      AdSimulator::instance().countBannerShow(kTopOnNetwork, true);
      listener_->onAdImpress(id, TopOnCallbackInfo{});
    }
  });
  scheduleRefresh(id, token);
}

// Runs as a chain: each timer delivers one refresh and schedules the next. The interval is read
// again every time, so setting it to zero or less ends the chain after the timer already waiting.
void TopOnBannerService::scheduleRefresh(const std::string& id, uint64_t token) {
  AdSimulator& sim = AdSimulator::instance();
  const double every = sim.settings().bannerRefreshSeconds;
  if (every <= 0)
    return;
  sim.after(every, [this, id, token] {
    // If token 5 was replaced by token 8, the timer carrying 5 finds 8 here and ends, while the
    // chain of 8 goes on. Without the token check both chains would refresh the same banner.
    auto it = shown_.find(id);
    if (it == shown_.end() || it->second != token)
      return;  // removed or shown again since: that show has its own refresh
    deliverRefresh(id);
    scheduleRefresh(id, token);
  });
}

// Changes no state: a failed refresh leaves the banner on screen and ready, and the timer chain
// continues.
void TopOnBannerService::deliverRefresh(const std::string& id) {
  const AdLoadAnswer answer =
      AdSimulator::instance().decideLoad(kTopOnNetwork, id, true, AdLoadKind::RefreshNotReported);
  if (!listener_)
    return;
  if (answer.filled) {
    listener_->onAdAutoRefresh(id, TopOnCallbackInfo{});
  } else {
    const AdFailureText text = DescribeAdFailure(kTopOnNetwork, answer.failure, id);
    listener_->onAdAutoRefreshFail(id, text.code, text.message);
  }
}

void TopOnBannerService::removeBannerAd(const std::string& id) {
  AdSimulator::instance().record({kTopOnNetwork, "banner.remove", id, ""});
  // Dropping the entry also ends the refresh chain and a waiting impression. The id stays in
  // ready_, so the banner can be shown again without a load.
  if (auto it = shown_.find(id); it != shown_.end()) {
    AdSimulator::instance().removeAd(it->second);
    shown_.erase(it);
  }
}

void TopOnBannerService::deliverLoaded(const std::string& id) {
  // Cleared before the callback, so a listener that loads the same id from inside onAdLoad gets a
  // new answer.
  pending_.erase(id);
  ready_.insert(id);
  if (listener_)
    listener_->onAdLoad(id);
}

// Only the pending mark goes; a banner of this id loaded earlier stays ready.
void TopOnBannerService::deliverLoadFail(const std::string& id, const std::string& code,
                                         const std::string& msg) {
  pending_.erase(id);
  if (listener_)
    listener_->onAdLoadFail(id, code, msg);
}

void TopOnBannerService::reset() {
  listener_ = nullptr;
  ready_.clear();
  // Refresh timers still waiting find no entry here and stop.
  shown_.clear();
  pending_.clear();
}

// ---- interstitial ----

bool TopOnInterstitialService::ready(const std::string& id) const {
  return fresh(ready_, id);
}

void TopOnInterstitialService::loadInterstitialAd(const std::string& id,
                                                  const std::map<std::string, std::string>&) {
  AdSimulator::instance().record({kTopOnNetwork, "interstitial.load", id, ""});
  scheduleLoadAnswer(this, pending_, id);
}

void TopOnInterstitialService::showInterstitialAd(const std::string& id) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({kTopOnNetwork, "interstitial.show", id, ""});
  if (!ready(id)) {
    // The failure is normally reported from a scheduled step. If after refuses it, the listener is
    // called directly, but only in threaded mode; in another mode no callback comes from here.
    if (!sim.after(0.0,
                   [this, id] {
                     if (listener_)
                       listener_->onInterstitialAdFailedToShow(id);
                   }) &&
        sim.mode() == AdSimMode::Threaded && listener_)
      listener_->onInterstitialAdFailedToShow(id);
    return;
  }
  // One load pays for one show: a second show of this id fails until it is loaded again.
  ready_.erase(id);
  sim.showFullScreen(
      {0, kTopOnNetwork, "Interstitial", id, "", 0}, [this, id] { deliverShow(id); },
      [this, id](bool) { deliverClose(id); },
      [this, id] {
        AdSimulator::instance().countClick(kTopOnNetwork);
        if (listener_)
          listener_->onInterstitialAdClick(id, TopOnCallbackInfo{});
      });
}

void TopOnInterstitialService::deliverLoaded(const std::string& id) {
  pending_.erase(id);
  ready_[id] = AdSimulator::instance().now();
  if (listener_)
    listener_->onInterstitialAdLoad(id);
}

void TopOnInterstitialService::deliverLoadFail(const std::string& id, const std::string& code,
                                               const std::string& msg) {
  pending_.erase(id);
  if (listener_)
    listener_->onInterstitialAdLoadFail(id, code, msg);
}

// Erasing again has no effect after showInterstitialAd, but keeps the state right when this is
// called directly.
void TopOnInterstitialService::deliverShow(const std::string& id) {
  ready_.erase(id);
  if (listener_)
    listener_->onInterstitialAdShow(id, TopOnCallbackInfo{});
}

void TopOnInterstitialService::deliverClose(const std::string& id) {
  if (listener_)
    listener_->onInterstitialAdClose(id, TopOnCallbackInfo{});
}

void TopOnInterstitialService::reset() {
  listener_ = nullptr;
  ready_.clear();
  pending_.clear();
}

// ---- rewarded video ----

bool TopOnRewardedVideoService::ready(const std::string& id) const {
  return fresh(ready_, id);
}

void TopOnRewardedVideoService::loadVideoAd(const std::string& id,
                                            const std::map<std::string, std::string>&) {
  AdSimulator::instance().record({kTopOnNetwork, "rewarded.load", id, ""});
  scheduleLoadAnswer(this, pending_, id);
}

void TopOnRewardedVideoService::showAd(const std::string& id) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({kTopOnNetwork, "rewarded.show", id, ""});
  if (!ready(id)) {
    // Counted before the callback is attempted, whether or not a listener is set.
    sim.countFailureReports(kTopOnNetwork);
    auto fail = [this, id] {
      if (listener_)
        listener_->onRewardedVideoAdPlayFail(id, "-1", "No ad is ready to play.");
    };
    if (!sim.after(0.0, fail) && sim.mode() == AdSimMode::Threaded)
      fail();
    return;
  }
  ready_.erase(id);
  // The close flag is inverted on its way to deliverPlayEnded: closed by the user means not
  // watched to the end, hence no reward.
  sim.showFullScreen(
      {0, kTopOnNetwork, "RewardVideo", id, "", 0}, [this, id] { deliverPlayStart(id); },
      [this, id](bool closedByUser) { deliverPlayEnded(id, !closedByUser); },
      [this, id] {
        AdSimulator::instance().countClick(kTopOnNetwork);
        if (listener_)
          listener_->onRewardedVideoAdPlayClicked(id, TopOnCallbackInfo{});
      });
}

void TopOnRewardedVideoService::deliverLoaded(const std::string& id) {
  pending_.erase(id);
  ready_[id] = AdSimulator::instance().now();
  if (listener_)
    listener_->onRewardedVideoAdLoaded(id);
}

void TopOnRewardedVideoService::deliverLoadFail(const std::string& id, const std::string& code,
                                                const std::string& msg) {
  pending_.erase(id);
  if (listener_)
    listener_->onRewardedVideoAdLoadFail(id, code, msg);
}

void TopOnRewardedVideoService::deliverPlayStart(const std::string& id) {
  ready_.erase(id);
  if (listener_)
    listener_->onRewardedVideoAdPlayStart(id, TopOnCallbackInfo{});
}

// A full play gives play end, reward, then closed with true; an early close gives only closed with
// false. Closed comes last in both cases, so a listener can treat it as the end of the show.
void TopOnRewardedVideoService::deliverPlayEnded(const std::string& id, bool watchedToEnd) {
  if (!listener_)
    return;
  if (watchedToEnd) {
    listener_->onRewardedVideoAdPlayEnd(id, TopOnCallbackInfo{});
    listener_->onReward(id, TopOnCallbackInfo{});
  }
  listener_->onRewardedVideoAdPlayClosed(id, watchedToEnd, TopOnCallbackInfo{});
}

void TopOnRewardedVideoService::reset() {
  listener_ = nullptr;
  ready_.clear();
  pending_.clear();
}

// ---- client ----

TopOnClient& TopOnClient::instance() {
  return AdNetworks::current().topon();
}

void TopOnClient::setChannel(const std::string& channel) {
  AdSimulator::instance().record({kTopOnNetwork, "setChannel", "", channel});
  channel_ = channel;
}

void TopOnClient::setLogDebug(bool debug) {
  AdSimulator::instance().record({kTopOnNetwork, "setLogDebug", "", debug ? "true" : "false"});
  logDebug_ = debug;
}

// May be called repeatedly: the latest id and key win and the count grows. One call is enough for
// started() to become true.
void TopOnClient::start(const std::string& appId, const std::string& appKey) {
  AdSimulator::instance().record({kTopOnNetwork, "start", "", appId + "|" + appKey});
  appId_ = appId;
  appKey_ = appKey;
  ++startCount_;
}

void TopOnClient::reset() {
  channel_.clear();
  logDebug_ = false;
  appId_.clear();
  appKey_.clear();
  // Makes started() false again, so start must be called before new loads can fill.
  startCount_ = 0;
  banner_.reset();
  interstitial_.reset();
  rewarded_.reset();
}

}  // namespace engine::adclients
