// Simulated client of the AdMob network: start-up, the request and size types, and the ad objects
// created by the controllers (banner views, interstitials, rewarded ads). In the manual test mode
// every ad object made is kept here so a test can find it and deliver its events.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::adclients {

class AdMobBannerView;
class AdMobInterstitialAd;
class AdMobRewardedAd;

// Result of initialisation handed to the completion callback.
struct AdMobInitStatus {
  bool ready = true;
  std::string toString() const {
    return ready ? "InitializationStatus: Ready" : "InitializationStatus: NotReady";
  }
};

// A load request; built with no options (no test devices, keywords, extras or targeting).
struct AdMobRequest {
  class Builder {
   public:
    AdMobRequest Build() const { return AdMobRequest{}; }
  };
};

// Banner size in density-independent pixels.
struct AdMobAdSize {
  int width = 320;
  int height = 50;
  static AdMobAdSize Banner() { return AdMobAdSize{}; }  // the standard banner, 320x50
};

enum class AdMobAdPosition { Top, Bottom };

// The reward handed to the earned-reward event.
struct AdMobReward {
  std::string Type = "coins";
  double Amount = 10;
  std::string toString() const { return "Reward: " + Type + " " + std::to_string(static_cast<int>(Amount)); }
};

class AdMobClient {
 public:
  // The client of the networks in force (AdNetworks::current()).
  static AdMobClient& instance();
  // Starts the client; `onComplete` receives the status on the main thread (at once in manual mode).
  static void Initialize(std::function<void(const AdMobInitStatus&)> onComplete);

  bool initialized() const { return initialized_; }
  int initializeCount() const { return initCount_; }

  // Ad objects created since the last reset, kept only in the manual test mode.
  std::shared_ptr<AdMobBannerView> lastBanner(const std::string& unitId = "") const;
  std::shared_ptr<AdMobInterstitialAd> lastInterstitial(const std::string& unitId = "") const;
  std::shared_ptr<AdMobRewardedAd> lastRewarded(const std::string& unitId = "") const;
  size_t createdCount() const { return banners_.size() + interstitials_.size() + rewarded_.size(); }

  // Forgets start-up and created objects (tests).
  void reset();

  // Called by the ad objects at creation.
  void track(const std::shared_ptr<AdMobBannerView>& b);
  void track(const std::shared_ptr<AdMobInterstitialAd>& i);
  void track(const std::shared_ptr<AdMobRewardedAd>& r);

 private:
  friend class AdNetworks;  // the one owner
  AdMobClient() = default;
  bool initialized_ = false;
  int initCount_ = 0;
  std::vector<std::shared_ptr<AdMobBannerView>> banners_;
  std::vector<std::shared_ptr<AdMobInterstitialAd>> interstitials_;
  std::vector<std::shared_ptr<AdMobRewardedAd>> rewarded_;
};

}  // namespace engine::adclients
