// AdvertTopOnFullscreenController: what a TopOn interstitial and a rewarded-video placement share.
// The TopOn client holds the ads; the controller's own load state says whether one is ready. The
// two kinds differ only in their type and tag, the service they call and the texts of their log
// lines; each maps its own service's callbacks through the shared handlers below.
#pragma once

#include <string>

#include "sdk/advertisement/AdvertBaseController.h"

namespace Kemb::advertisement::TopOn {

class AdvertTopOnFullscreenController : public AdvertBaseController {
 public:
  // The service calls and the log texts of one kind.
  struct Kind {
    int32_t type;
    const char* tag;
    void (*load)(const std::string& unitId);  // asks the kind's service for an ad
    void (*show)(const std::string& unitId);  // shows the ready ad
    const char* loadLine;                     // + unit id, after the request
    const char* loadedLine;                   // + unit id
    const char* errorLine;                    // + message
    const char* showLine;                     // + unit id
    const char* closedLine;                   // + unit id
    const char* closedInfo;                   // the text of the closed report
    const char* clickLine;                    // + unit id
  };

 protected:
  AdvertTopOnFullscreenController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                                  const std::optional<std::string>& appDesc, bool ifDebug, const Kind& kind);

  bool requestsAds() const override { return true; }
  void requestAd() override;
  bool networkReady() override { return m_state == STATE_LOADED; }
  void presentAd() override;

  // The callbacks both services have.
  void adLoaded(const std::string& unitId);
  void adLoadFailed(const std::string& message);
  void adShown(const std::string& unitId);
  void adClosed(const std::string& unitId);
  void adClicked(const std::string& unitId);
  // A failure to show or play: logged with `line`, and an error when `report` is set.
  void adFailedToShow(const std::string& line, const std::optional<std::string>& report);

  const Kind& kind() const { return kind_; }

 private:
  const Kind& kind_;
};

}  // namespace Kemb::advertisement::TopOn
