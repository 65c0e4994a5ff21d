// Simulated TopOn client and its banner, interstitial and rewarded-video services.
#include "engine/adclients/TopOnClient.h"

#include "engine/adclients/AdSimulator.h"

namespace engine::adclients {

namespace {
// Answers load and show calls for three ad services keyed by placement id, and reports results to
// one listener per service. A load puts the id in pending_, its answer moves it to ready_ or just
// drops it, and a show goes ahead only for a ready id. The full-screen services use up readiness
// on each show, while the banner service keeps it and tracks visible banners by token in shown_.
// Lambdas hold plain service pointers, so a service has to outlive its scheduled callbacks.
const char* kNoFillCode = "4001";
const char* kNoFillMessage = "Return Ad is empty.";

// Answers a load after the latency with fill or failure, once per outstanding request.
template <class Service>
void scheduleLoadAnswer(Service* service, std::set<std::string>& pending, const std::string& id) {
  AdSimulator& sim = AdSimulator::instance();
  if (pending.count(id))
    return;  // the client answers one outstanding request per placement id
  // The id stays here until deliverLoaded or deliverLoadFail erases it, or the service is reset.
  // In Manual mode nothing is scheduled, so further loads of the id are only recorded until a test
  // delivers an answer.
  pending.insert(id);
  sim.after(sim.settings().latencySeconds, [service, id] {
    if (AdSimulator::instance().decideFill())
      service->deliverLoaded(id);
    else
      service->deliverLoadFail(id, kNoFillCode, kNoFillMessage);
  });
}
}  // namespace

// ---- banner ----

void TopOnBannerService::loadBannerAd(const std::string& id, const std::map<std::string, std::any>& extras) {
  std::string detail;
  // The pointer form of any_cast yields null for a value of another type instead of throwing, so a
  // missing or mistyped size just leaves the detail empty.
  if (auto it = extras.find(kBannerSizeKey); it != extras.end())
    if (const auto* size = std::any_cast<TopOnSize>(&it->second))
      detail =
          std::to_string(size->width) + "x" + std::to_string(size->height) + (size->usesPixel ? " px" : "");
  AdSimulator::instance().record({"TopOn", "banner.load", id, detail});
  scheduleLoadAnswer(this, pending_, id);
}

void TopOnBannerService::showBannerAd(const std::string& id, TopOnBannerPosition position) {
  AdSimulator& sim = AdSimulator::instance();
  const char* where = position == TopOnBannerPosition::Top ? "Top" : "Bottom";
  sim.record({"TopOn", "banner.show", id, where});
  // A banner that is not ready leaves only the call record, with no failure callback, unlike the
  // other two services.
  if (!ready(id))
    return;
  // The old entry goes first to keep one banner per id. removeAd does not run its end handler,
  // which would otherwise erase shown_[id] and report a close the user never made.
  if (auto it = shown_.find(id); it != shown_.end())
    sim.removeAd(it->second);
  shown_[id] = sim.openAd({0, "TopOn", "Banner", id, where, -1}, -1, [this, id](bool) {
    // Erased before the listener hears of it, so a banner shown again from inside the callback
    // keeps its new entry.
    shown_.erase(id);
    if (listener_)
      listener_->onAdCloseButtonTapped(id, TopOnCallbackInfo{});
  });
  sim.after(0.0, [this, id] {
    // Checked again when it runs: a banner removed in the meantime gets no impression.
    if (listener_ && shown_.count(id))
      listener_->onAdImpress(id, TopOnCallbackInfo{});
  });
}

void TopOnBannerService::removeBannerAd(const std::string& id) {
  AdSimulator::instance().record({"TopOn", "banner.remove", id, ""});
  if (auto it = shown_.find(id); it != shown_.end()) {
    AdSimulator::instance().removeAd(it->second);
    shown_.erase(it);
  }
}

void TopOnBannerService::deliverLoaded(const std::string& id) {
  // State is settled before the callback, so the listener can show this id or request it again
  // straight away.
  pending_.erase(id);
  ready_.insert(id);
  if (listener_)
    listener_->onAdLoad(id);
}

void TopOnBannerService::deliverLoadFail(const std::string& id, const std::string& code,
                                         const std::string& msg) {
  // A retry from inside the failure callback would be dropped as a duplicate if the id were still
  // pending.
  pending_.erase(id);
  if (listener_)
    listener_->onAdLoadFail(id, code, msg);
}

void TopOnBannerService::reset() {
  listener_ = nullptr;
  ready_.clear();
  shown_.clear();
  pending_.clear();
}

// ---- interstitial ----

void TopOnInterstitialService::loadInterstitialAd(const std::string& id,
                                                  const std::map<std::string, std::string>&) {
  AdSimulator::instance().record({"TopOn", "interstitial.load", id, ""});
  scheduleLoadAnswer(this, pending_, id);
}

void TopOnInterstitialService::showInterstitialAd(const std::string& id) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"TopOn", "interstitial.show", id, ""});
  if (!ready(id)) {
    // Manual mode schedules nothing and stays silent here. A refusal in Threaded mode is answered
    // by calling the listener directly, so the caller still learns that the show failed.
    if (!sim.after(0.0,
                   [this, id] {
                     if (listener_)
                       listener_->onInterstitialAdFailedToShow(id);
                   }) &&
        sim.mode() == AdSimMode::Threaded && listener_)
      listener_->onInterstitialAdFailedToShow(id);
    return;
  }
  ready_.erase(id);
  sim.showFullScreen(
      {0, "TopOn", "Interstitial", id, "", 0}, [this, id] { deliverShow(id); },
      [this, id](bool) { deliverClose(id); });
}

void TopOnInterstitialService::deliverLoaded(const std::string& id) {
  pending_.erase(id);
  ready_.insert(id);
  if (listener_)
    listener_->onInterstitialAdLoad(id);
}

void TopOnInterstitialService::deliverLoadFail(const std::string& id, const std::string& code,
                                               const std::string& msg) {
  pending_.erase(id);
  if (listener_)
    listener_->onInterstitialAdLoadFail(id, code, msg);
}

void TopOnInterstitialService::deliverShow(const std::string& id) {
  // Already erased by a show; this covers a start delivered directly, as tests can do in Manual
  // mode.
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

void TopOnRewardedVideoService::loadVideoAd(const std::string& id,
                                            const std::map<std::string, std::string>&) {
  AdSimulator::instance().record({"TopOn", "rewarded.load", id, ""});
  scheduleLoadAnswer(this, pending_, id);
}

void TopOnRewardedVideoService::showAd(const std::string& id) {
  AdSimulator& sim = AdSimulator::instance();
  sim.record({"TopOn", "rewarded.show", id, ""});
  if (!ready(id)) {
    auto fail = [this, id] {
      if (listener_)
        listener_->onRewardedVideoAdPlayFail(id, "-1", "No ad is ready to play.");
    };
    if (!sim.after(0.0, fail) && sim.mode() == AdSimMode::Threaded)
      fail();
    return;
  }
  ready_.erase(id);
  // The flag is inverted on the way: closedByUser true becomes watchedToEnd false, so only
  // onRewardedVideoAdPlayClosed is called, with no reward.
  sim.showFullScreen(
      {0, "TopOn", "RewardVideo", id, "", 0}, [this, id] { deliverPlayStart(id); },
      [this, id](bool closedByUser) { deliverPlayEnded(id, !closedByUser); });
}

void TopOnRewardedVideoService::deliverLoaded(const std::string& id) {
  pending_.erase(id);
  ready_.insert(id);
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

void TopOnRewardedVideoService::deliverPlayEnded(const std::string& id, bool watchedToEnd) {
  if (!listener_)
    return;
  if (watchedToEnd) {
    // The listener gets play end, then reward, then close, so the reward is known before the close
    // arrives.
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
  // Never destroyed: the SDK's ad controllers, owned by a process-wide singleton, still talk to
  // the client while the process exits.
  static TopOnClient* client = new TopOnClient();
  return *client;
}

void TopOnClient::setChannel(const std::string& channel) {
  AdSimulator::instance().record({"TopOn", "setChannel", "", channel});
  channel_ = channel;
}

void TopOnClient::setLogDebug(bool debug) {
  AdSimulator::instance().record({"TopOn", "setLogDebug", "", debug ? "true" : "false"});
  logDebug_ = debug;
}

void TopOnClient::start(const std::string& appId, const std::string& appKey) {
  AdSimulator::instance().record({"TopOn", "start", "", appId + "|" + appKey});
  appId_ = appId;
  appKey_ = appKey;
  ++startCount_;
}

// Clears the client's own values and all three services, listeners included, so listeners have to
// be set again. Answers already scheduled are not cancelled here; the simulator's own reset drops
// those.
void TopOnClient::reset() {
  channel_.clear();
  logDebug_ = false;
  appId_.clear();
  appKey_.clear();
  startCount_ = 0;
  banner_.reset();
  interstitial_.reset();
  rewarded_.reset();
}

}  // namespace engine::adclients
