// Simulated AdMob rewarded ad: one object per load. Show puts it on screen (opening); watched to
// the end it earns the reward and closes; closed early by the window it closes without a reward.
#pragma once

#include <memory>
#include <string>

#include "adclients/AdEvent.h"
#include "adclients/AdMobClient.h"

namespace engine::adclients {

class AdMobRewardedAd : public std::enable_shared_from_this<AdMobRewardedAd> {
 public:
  // A new rewarded ad for the unit id.
  static std::shared_ptr<AdMobRewardedAd> Create(const std::string& unitId);

  AdEvent<AdEventArgs> OnAdLoaded;
  AdEvent<AdErrorEventArgs> OnAdFailedToLoad;
  AdEvent<AdEventArgs> OnAdOpening;
  AdEvent<AdErrorEventArgs> OnAdFailedToShow;
  AdEvent<AdMobReward> OnUserEarnedReward;
  AdEvent<AdEventArgs> OnAdClosed;

  // Requests an ad; answered once.
  void LoadAd(const AdMobRequest& request);
  // True between the loaded event and the show that uses it, while the ad is not older than the
  // network's expiry age (an hour).
  bool IsLoaded() const;
  // Shows the loaded ad; without one, answers with the failed-to-show event.
  void Show();

  const std::string& unitId() const { return unitId_; }

  // Test delivery (also the threaded answers).
  void deliverLoaded();
  void deliverFailedToLoad(const std::string& message, const std::string& code = "");
  void deliverOpening();
  void deliverFailedToShow(const std::string& message);
  void deliverEarnedReward();
  void deliverClosed();

  explicit AdMobRewardedAd(std::string unitId) : unitId_(std::move(unitId)) {}

 private:
  std::string unitId_;
  bool loaded_ = false;
  bool loadAnswered_ = false;
  double loadedAt_ = 0;  // simulator time of the loaded event
};

}  // namespace engine::adclients
