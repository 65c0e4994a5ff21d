// AdvertTopOnRouter: per-service fan-out of TopOn callbacks by unit id.
#include "sdk/advertisement/topon/AdvertTopOnRouter.h"

#include <algorithm>

#include "adclients/TopOnClient.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"

namespace Kemb::advertisement::TopOn {

using engine::adclients::TopOnClient;

// Spreads the callbacks of three TopOn services over the controllers attached for each. Every
// service has its own table from unit id to a list of controllers; attach files a controller and
// sets the router as listener, detach takes it out, and each callback passes through forward with
// the table of its service. The tables hold bare pointers, so a controller must detach before it
// is destroyed. The router is looked up through the current runtime on each call, so attach and
// detach meet the same tables only while that runtime is current.
AdvertTopOnRouter& AdvertTopOnRouter::instance() {
  return KEMBRuntime::current().topOnRouter();
}

template <class C>
void AdvertTopOnRouter::add(Routes<C>& routes, C* c) {
  // A controller without a unit id is filed under the empty string. operator[] creates the list
  // for the first controller of an id.
  std::vector<C*>& list = routes[std::string(c->unitId().value_or(""))];
  // Attaching twice leaves one entry; a second one would deliver each callback twice to the same
  // controller.
  if (std::find(list.begin(), list.end(), c) == list.end())
    list.push_back(c);
}

template <class C>
void AdvertTopOnRouter::remove(Routes<C>& routes, C* c) {
  // Uses the same key as add, so the unit id must not change between attach and detach. An unknown
  // id is no error, which lets both retire and the destructor detach.
  auto it = routes.find(std::string(c->unitId().value_or("")));
  if (it == routes.end())
    return;
  // Closes the gap and keeps the others in order, so delivery still follows the order of
  // attachment.
  it->second.erase(std::remove(it->second.begin(), it->second.end(), c), it->second.end());
  // An id stays in the table only while it has controllers, so no empty lists pile up as placement
  // tables are replaced.
  if (it->second.empty())
    routes.erase(it);
}

// Calls fn for each controller filed under unitId, in order of attachment; an id nobody is
// attached for is dropped silently.
template <class C, class Fn>
void AdvertTopOnRouter::forward(const Routes<C>& routes, const std::string& unitId, Fn fn) {
  auto it = routes.find(unitId);
  if (it == routes.end())
    return;
  // A copy of the (short) list of this id: a callback may retire or drop controllers; each is
  // checked again before it is called.
  const std::vector<C*> targets = it->second;
  // With A, B and C under one id, if A's callback detaches B, then B is still in the copy but no
  // longer in the table, so it is skipped and C is called. A controller attached during the
  // delivery is not in the copy and waits for the next callback.
  for (C* c : targets) {
    // Looked up afresh each time: a callback may have erased the entry, or attached a controller
    // and made the table rehash, and either would leave an older iterator invalid.
    auto now = routes.find(unitId);
    // Compares the pointer value only and does not dereference it, since c may already be
    // destroyed. Calling fn before this test would risk using a dead object.
    if (now != routes.end() && std::find(now->second.begin(), now->second.end(), c) != now->second.end())
      fn(c);
  }
}

void AdvertTopOnRouter::attach(AdvertTopOnBannerController* c) {
  // Filed before the listener is set, so a callback that follows at once already finds the
  // controller. The other two overloads keep the same order.
  add(m_banners, c);
  TopOnClient::instance().banner().setListener(this);
}
void AdvertTopOnRouter::attach(AdvertTopOnInterstitialController* c) {
  add(m_interstitials, c);
  TopOnClient::instance().interstitial().setListener(this);
}
void AdvertTopOnRouter::attach(AdvertTopOnRewardedVideoController* c) {
  add(m_rewarded, c);
  TopOnClient::instance().rewardedVideo().setListener(this);
}

void AdvertTopOnRouter::detach(AdvertTopOnBannerController* c) {
  // The router stays the service's listener even when its last controller leaves; callbacks then
  // find no entry in forward and end there.
  remove(m_banners, c);
}
void AdvertTopOnRouter::detach(AdvertTopOnInterstitialController* c) {
  remove(m_interstitials, c);
}
void AdvertTopOnRouter::detach(AdvertTopOnRewardedVideoController* c) {
  remove(m_rewarded, c);
}

// ---- banner ----
void AdvertTopOnRouter::onAdLoad(const std::string& id) {
  // The id serves twice: as the key that picks the controllers and as the argument they receive.
  // The generic lambda lets the one forward template serve all three controller types.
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
  // A load result reaches every placement of the unit: with two interstitials under one id, a
  // single load tells both.
  forward(m_interstitials, id, [&](auto* c) { c->onInterstitialAdLoad(id); });
}
void AdvertTopOnRouter::onInterstitialAdLoadFail(const std::string& id, const std::string& code,
                                                 const std::string& msg) {
  // Code and message pass unchanged; what to make of them is left to the controller.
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
  // Same scheme with the rewarded table. An id used by an interstitial as well does not mix the
  // two, since each service has its own table.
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
  // Hands isReward on as it came, though the rewarded-video controller takes its reward from
  // onReward.
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdPlayClosed(id, isReward, info); });
}
void AdvertTopOnRouter::onRewardedVideoAdPlayClicked(const std::string& id, const CallbackInfo& info) {
  forward(m_rewarded, id, [&](auto* c) { c->onRewardedVideoAdPlayClicked(id, info); });
}
void AdvertTopOnRouter::onReward(const std::string& id, const CallbackInfo& info) {
  forward(m_rewarded, id, [&](auto* c) { c->onReward(id, info); });
}

}  // namespace Kemb::advertisement::TopOn
