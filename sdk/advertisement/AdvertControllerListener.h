// AdvertControllerListener: how an ad controller tells its placement about ad events.
#pragma once

#include <optional>
#include <string>

namespace Kemb {

class AdvertBaseController;

class AdvertControllerListener {
 public:
  virtual ~AdvertControllerListener() = default;
  // An ad finished loading.
  virtual void onAdLoaded(AdvertBaseController* controller) = 0;
  // An ad was shown.
  virtual void onAdShowed(AdvertBaseController* controller) = 0;
  // An ad was clicked.
  virtual void onAdClicked(AdvertBaseController* controller) = 0;
  // A rewarded ad earned its reward.
  virtual void onAdRewarded(AdvertBaseController* controller, const std::optional<std::string>& message) = 0;
  // The network reported a failure.
  virtual void onAdError(AdvertBaseController* controller, const std::optional<std::string>& error) = 0;
  // A shown ad was closed.
  virtual void onAdFinish(AdvertBaseController* controller) = 0;
};

}  // namespace Kemb
