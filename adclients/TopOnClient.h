// Simulated client of the TopOn mediation network: start-up (channel, debug logging, app id and
// key) and its three process-wide services by placement id. Each service keeps one listener;
// setting it replaces the previous one. Loads are answered after the latency with exactly one
// load callback (loads before start-up fail as not initialised, an empty id as invalid); a ready
// full-screen ad expires after the network's age; shows put the ad on screen and the close
// callbacks follow; a banner on screen refreshes itself; a press on an ad raises its click.
#pragma once

#include <any>
#include <map>
#include <set>
#include <string>

#include "adclients/TopOnListeners.h"

namespace engine::adclients {

// A banner size in pixels, the value of the banner-size loading extra.
struct TopOnSize {
  int width = 0;
  int height = 0;
  bool usesPixel = true;
};

enum class TopOnBannerPosition { Top, Bottom };

class TopOnBannerService {
 public:
  // Key of the banner-size loading extra; its value is a TopOnSize.
  static constexpr const char* kBannerSizeKey = "banner_ad_size";

  // Replaces the service's listener.
  void setListener(TopOnBannerListener* listener) { listener_ = listener; }
  TopOnBannerListener* listener() const { return listener_; }
  // Loads a banner for the placement id.
  void loadBannerAd(const std::string& placementId, const std::map<std::string, std::any>& extras);
  // Shows the loaded banner of the placement id at the position (moves it when shown already).
  void showBannerAd(const std::string& placementId, TopOnBannerPosition position);
  // Removes the banner of the placement id from the screen.
  void removeBannerAd(const std::string& placementId);
  bool ready(const std::string& placementId) const { return ready_.count(placementId) != 0; }
  bool onScreen(const std::string& placementId) const { return shown_.count(placementId) != 0; }
  // The shown banner's refresh (timer and tests): a new ad, or a refresh failure.
  void deliverRefresh(const std::string& placementId);

  // Test delivery (also the threaded answers): update the state and call the listener.
  void deliverLoaded(const std::string& placementId);
  void deliverLoadFail(const std::string& placementId, const std::string& code, const std::string& message);
  void reset();

 private:
  TopOnBannerListener* listener_ = nullptr;
  std::set<std::string> ready_;
  std::map<std::string, uint64_t> shown_;
  std::set<std::string> pending_;
  void scheduleRefresh(const std::string& placementId, uint64_t token);
};

class TopOnInterstitialService {
 public:
  void setListener(TopOnInterstitialListener* listener) { listener_ = listener; }
  TopOnInterstitialListener* listener() const { return listener_; }
  // Loads an interstitial for the placement id.
  void loadInterstitialAd(const std::string& placementId, const std::map<std::string, std::string>& extras);
  // Shows the ready interstitial; without one, answers with the failed-to-show callback.
  void showInterstitialAd(const std::string& placementId);
  // True while a loaded interstitial is cached and not older than the network's expiry age.
  bool ready(const std::string& placementId) const;

  void deliverLoaded(const std::string& placementId);
  void deliverLoadFail(const std::string& placementId, const std::string& code, const std::string& message);
  void deliverShow(const std::string& placementId);
  void deliverClose(const std::string& placementId);
  void reset();

 private:
  TopOnInterstitialListener* listener_ = nullptr;
  std::map<std::string, double> ready_;  // placement id to the simulator time of its load
  std::set<std::string> pending_;
};

class TopOnRewardedVideoService {
 public:
  void setListener(TopOnRewardedVideoListener* listener) { listener_ = listener; }
  TopOnRewardedVideoListener* listener() const { return listener_; }
  // Loads a rewarded video for the placement id.
  void loadVideoAd(const std::string& placementId, const std::map<std::string, std::string>& extras);
  // Plays the ready video; without one, answers with the play-failed callback.
  void showAd(const std::string& placementId);
  // True while a loaded video is cached and not older than the network's expiry age.
  bool ready(const std::string& placementId) const;

  void deliverLoaded(const std::string& placementId);
  void deliverLoadFail(const std::string& placementId, const std::string& code, const std::string& message);
  void deliverPlayStart(const std::string& placementId);
  // Ends a play: watched to the end rewards (play end, reward, closed with isReward true).
  void deliverPlayEnded(const std::string& placementId, bool watchedToEnd);
  void reset();

 private:
  TopOnRewardedVideoListener* listener_ = nullptr;
  std::map<std::string, double> ready_;  // placement id to the simulator time of its load
  std::set<std::string> pending_;
};

class TopOnClient {
 public:
  // The client of the networks in force (AdNetworks::current()).
  static TopOnClient& instance();

  // Start-up operations.
  void setChannel(const std::string& channel);
  void setLogDebug(bool debug);
  void start(const std::string& appId, const std::string& appKey);

  TopOnBannerService& banner() { return banner_; }
  TopOnInterstitialService& interstitial() { return interstitial_; }
  TopOnRewardedVideoService& rewardedVideo() { return rewarded_; }

  const std::string& channel() const { return channel_; }
  bool logDebug() const { return logDebug_; }
  const std::string& appId() const { return appId_; }
  const std::string& appKey() const { return appKey_; }
  int startCount() const { return startCount_; }
  // True once start has been called (loads before fail as not initialised).
  bool started() const { return startCount_ > 0; }

  // Forgets start-up, listeners and ready ads (tests).
  void reset();

 private:
  friend class AdNetworks;  // the one owner
  TopOnClient() = default;
  std::string channel_;
  bool logDebug_ = false;
  std::string appId_;
  std::string appKey_;
  int startCount_ = 0;
  TopOnBannerService banner_;
  TopOnInterstitialService interstitial_;
  TopOnRewardedVideoService rewarded_;
};

}  // namespace engine::adclients
