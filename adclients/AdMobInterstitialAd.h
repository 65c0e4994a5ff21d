// Simulated AdMob interstitial: one ad object per load. LoadAd is answered after the latency with
// the loaded or the failed-to-load event (before initialisation: not initialised; empty id:
// invalid request); a loaded ad expires after an hour; Show puts the ad on screen (opening), a
// press on it leaves the application, and it closes after its time or the window's close button.
#pragma once

#include <memory>
#include <string>

#include "adclients/AdEvent.h"
#include "adclients/AdMobClient.h"

namespace engine::adclients {

class AdMobInterstitialAd : public std::enable_shared_from_this<AdMobInterstitialAd> {
 public:
  // A new interstitial for the unit id.
  static std::shared_ptr<AdMobInterstitialAd> Create(const std::string& unitId);

  AdEvent<AdEventArgs> OnAdLoaded;
  AdEvent<AdErrorEventArgs> OnAdFailedToLoad;
  AdEvent<AdEventArgs> OnAdOpening;
  AdEvent<AdEventArgs> OnAdClosed;
  AdEvent<AdEventArgs> OnAdLeavingApplication;

  // Requests an ad; answered once.
  void LoadAd(const AdMobRequest& request);
  // True between the loaded event and the show that uses it, while the ad is not older than the
  // network's expiry age (an hour).
  bool IsLoaded() const;
  // Shows the loaded ad; does nothing when none is loaded.
  void Show();
  // Releases the object: no further load or show; an ad already on screen still closes.
  void Destroy();

  const std::string& unitId() const { return unitId_; }
  bool destroyed() const { return destroyed_; }

  // Test delivery (also the threaded answers): each updates the state and raises its event.
  void deliverLoaded();
  void deliverFailedToLoad(const std::string& message, const std::string& code = "");
  void deliverOpening();
  void deliverClosed();
  void deliverLeavingApplication();

  explicit AdMobInterstitialAd(std::string unitId) : unitId_(std::move(unitId)) {}

 private:
  std::string unitId_;
  bool loaded_ = false;
  bool loadAnswered_ = false;
  bool destroyed_ = false;
  double loadedAt_ = 0;  // simulator time of the loaded event
};

}  // namespace engine::adclients
