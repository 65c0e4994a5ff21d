// AdvertTopOnRouter: per-service fan-out of TopOn callbacks by unit id.
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"

#include <algorithm>

#include "engine/adclients/TopOnClient.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"

namespace Kemb::advertisement::TopOn {

using engine::adclients::TopOnClient;

AdvertTopOnRouter& AdvertTopOnRouter::instance() {
  // Never destroyed: controllers owned by the ad manager singleton detach from it during exit,
  // after function-local statics may already be gone.
  static AdvertTopOnRouter* router = new AdvertTopOnRouter();
  return *router;
}

void AdvertTopOnRouter::attach(AdvertTopOnBannerController* c) {
  m_banners.push_back(c);
  TopOnClient::instance().banner().setListener(this);
}
void AdvertTopOnRouter::attach(AdvertTopOnInterstitialController* c) {
  m_interstitials.push_back(c);
  TopOnClient::instance().interstitial().setListener(this);
}
void AdvertTopOnRouter::attach(AdvertTopOnRewardedVideoController* c) {
  m_rewarded.push_back(c);
  TopOnClient::instance().rewardedVideo().setListener(this);
}

template <class C>
static void eraseFrom(std::vector<C*>& list, C* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
void AdvertTopOnRouter::detach(AdvertTopOnBannerController* c) {
  eraseFrom(m_banners, c);
}
void AdvertTopOnRouter::detach(AdvertTopOnInterstitialController* c) {
  eraseFrom(m_interstitials, c);
}
void AdvertTopOnRouter::detach(AdvertTopOnRewardedVideoController* c) {
  eraseFrom(m_rewarded, c);
}

template <class C, class Fn>
void AdvertTopOnRouter::forward(const std::vector<C*>& list, const std::string& unitId, Fn fn) {
  // A copy: a callback may build or drop controllers (a reload never does, but be safe).
  const std::vector<C*> targets = list;
  for (C* c : targets)
    if (std::find(list.begin(), list.end(), c) != list.end() && c->unitId() == unitId)
      fn(c);
}

// ---- banner ----
void AdvertTopOnRouter::onAdLoad(const std::string& id) {
  forward(m_banners, id, [&](auto* c) { c->onAdLoad(id); });
}
void AdvertTopOnRouter::onAdLoadFail(const std::string& id, const std::string& code, const std::string& msg) {
  forward(m_banners, id, [&](auto* c) { c->onAdLoadFail(id, code, msg); });
}
void AdvertTopOnRouter::onAdImpress(const std::string& id, const CallbackInfo& info) {
  forward(m_banners, id, [&](auto* c) { c->onAdImpress(id, info); });
}
void AdvertTopOnRouter::onAdClick(const std::string& id, const CallbackInfo& info) {
  forward(m_banners, id, [&](auto* c) { c->onAdClick(id, info); });
}
void AdvertTopOnRouter::onAdAutoRefresh(const std::string& id, const CallbackInfo& info) {
  forward(m_banners, id, [&](auto* c) { c->onAdAutoRefresh(id, info); });
}
void AdvertTopOnRouter::onAdAutoRefreshFail(const std::string& id, const std::string& code,
                                            const std::string& msg) {
  forward(m_banners, id, [&](auto* c) { c->onAdAutoRefreshFail(id, code, msg); });
}
void AdvertTopOnRouter::onAdClose(const std::string& id) {
  forward(m_banners, id, [&](auto* c) { c->onAdClose(id); });
}
void AdvertTopOnRouter::onAdCloseButtonTapped(const std::string& id, const CallbackInfo& info) {
  forward(m_banners, id, [&](auto* c) { c->onAdCloseButtonTapped(id, info); });
}

// ---- interstitial ----
void AdvertTopOnRouter::onInterstitialAdLoad(const std::string& id) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdLoad(id); });
}
void AdvertTopOnRouter::onInterstitialAdLoadFail(const std::string& id, const std::string& code,
                                                 const std::string& msg) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdLoadFail(id, code, msg); });
}
void AdvertTopOnRouter::onInterstitialAdShow(const std::string& id, const CallbackInfo& info) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdShow(id, info); });
}
void AdvertTopOnRouter::onInterstitialAdFailedToShow(const std::string& id) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdFailedToShow(id); });
}
void AdvertTopOnRouter::onInterstitialAdClose(const std::string& id, const CallbackInfo& info) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdClose(id, info); });
}
void AdvertTopOnRouter::onInterstitialAdClick(const std::string& id, const CallbackInfo& info) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdClick(id, info); });
}
void AdvertTopOnRouter::onInterstitialAdStartPlayingVideo(const std::string& id, const CallbackInfo& info) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdStartPlayingVideo(id, info); });
}
void AdvertTopOnRouter::onInterstitialAdEndPlayingVideo(const std::string& id, const CallbackInfo& info) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdEndPlayingVideo(id, info); });
}
void AdvertTopOnRouter::onInterstitialAdFailedToPlayVideo(const std::string& id, const std::string& code,
                                                          const std::string& msg) {
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdFailedToPlayVideo(id, code, msg); });
}

// ---- rewarded video ----
void AdvertTopOnRouter::onRewardedVideoAdLoaded(const std::string& id) {
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdLoaded(id); });
}
void AdvertTopOnRouter::onRewardedVideoAdLoadFail(const std::string& id, const std::string& code,
                                                  const std::string& msg) {
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdLoadFail(id, code, msg); });
}
void AdvertTopOnRouter::onRewardedVideoAdPlayStart(const std::string& id, const CallbackInfo& info) {
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdPlayStart(id, info); });
}
void AdvertTopOnRouter::onRewardedVideoAdPlayEnd(const std::string& id, const CallbackInfo& info) {
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdPlayEnd(id, info); });
}
void AdvertTopOnRouter::onRewardedVideoAdPlayFail(const std::string& id, const std::string& code,
                                                  const std::string& msg) {
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdPlayFail(id, code, msg); });
}
void AdvertTopOnRouter::onRewardedVideoAdPlayClosed(const std::string& id, bool isReward,
                                                    const CallbackInfo& info) {
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdPlayClosed(id, isReward, info); });
}
void AdvertTopOnRouter::onRewardedVideoAdPlayClicked(const std::string& id, const CallbackInfo& info) {
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdPlayClicked(id, info); });
}
void AdvertTopOnRouter::onReward(const std::string& id, const CallbackInfo& info) {
  forward(m_rewarded, id, [&](auto* c) { c->onReward(id, info); });
}

}  // namespace Kemb::advertisement::TopOn
