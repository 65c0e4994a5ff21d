// Simulated AdMob banner view: created with a unit id, a size and a position; once its load
// succeeds it shows itself at that position (no show call) until destroyed, refreshes itself on
// the banner refresh interval (loaded or failed event again), and a press on it leaves the app.
#pragma once

#include <memory>
#include <string>

#include "adclients/AdEvent.h"
#include "adclients/AdMobClient.h"

namespace engine::adclients {

class AdMobBannerView : public std::enable_shared_from_this<AdMobBannerView> {
 public:
  // A new banner view.
  static std::shared_ptr<AdMobBannerView> Create(const std::string& unitId, AdMobAdSize size,
                                                 AdMobAdPosition position);

  AdEvent<AdEventArgs> OnAdLoaded;
  AdEvent<AdErrorEventArgs> OnAdFailedToLoad;
  AdEvent<AdEventArgs> OnAdOpening;
  AdEvent<AdEventArgs> OnAdClosed;
  AdEvent<AdEventArgs> OnAdLeavingApplication;

  // Requests a banner; on success it appears at its position.
  void LoadAd(const AdMobRequest& request);
  // Removes the banner from the screen and releases the view.
  void Destroy();

  const std::string& unitId() const { return unitId_; }
  AdMobAdSize size() const { return size_; }
  AdMobAdPosition position() const { return position_; }
  bool onScreen() const { return token_ != 0; }
  bool destroyed() const { return destroyed_; }

  // Test delivery (also the threaded answers).
  void deliverLoaded();
  void deliverFailedToLoad(const std::string& message, const std::string& code = "");
  // One refresh of the shown banner (timer and tests).
  void deliverRefresh();
  void deliverOpening();
  void deliverClosed();
  void deliverLeavingApplication();

  AdMobBannerView(std::string unitId, AdMobAdSize size, AdMobAdPosition position)
      : unitId_(std::move(unitId)), size_(size), position_(position) {}

 private:
  std::string unitId_;
  AdMobAdSize size_;
  AdMobAdPosition position_;
  uint64_t token_ = 0;
  bool destroyed_ = false;
  bool loadAnswered_ = false;
  void scheduleRefresh();
};

}  // namespace engine::adclients
