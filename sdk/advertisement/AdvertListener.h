// AdvertListener: implemented by game code that asks the SDK for ads; a placement tells it about
// the ad events of its units, with the placement's ad type and name. A placement keeps the listener
// past the call that handed it in, so every listener carries a life token: once the listener is
// destroyed (say, with its scene object) the placement stops relaying to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/LifeToken.h"

namespace Kemb {

class AdvertListener {
 public:
  virtual ~AdvertListener() = default;
  // An ad of the placement finished loading.
  virtual void onAdLoaded(int32_t type, const std::string& position) = 0;
  // An ad of the placement was shown.
  virtual void onAdShowed(int32_t type, const std::string& position) = 0;
  // An ad of the placement was clicked.
  virtual void onAdClicked(int32_t type, const std::string& position) = 0;
  // A rewarded ad of the placement earned its reward.
  virtual void onAdRewarded(int32_t type, const std::string& position) = 0;
  // Offered for failures; placements never call it.
  virtual void onAdError(int32_t type, const std::string& position,
                         const std::optional<std::string>& error) = 0;
  // A shown ad of the placement was closed.
  virtual void onAdFinished(int32_t type, const std::string& position) = 0;

  // Expires when this listener is destroyed.
  engine::LifeToken::Watch lifeWatch() const { return m_lifeToken.watch(); }

 private:
  engine::LifeToken m_lifeToken;
};

}  // namespace Kemb
