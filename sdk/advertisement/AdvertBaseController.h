// AdvertBaseController: one ad unit of one ad network inside a placement. Holds what all networks
// share: the unit's configuration (id, lifetime of a loaded ad, shows per load), the load state
// machine, the lifetime and show-limit rules with the reloads they start, and the common handling
// of every ad event (state, relay to the placement, analytics report, log line). The network
// controllers issue the network calls and turn each callback into one of the event operations.
//
// The load and show steps that every network shares are done here; a network controller fills in
// the hooks: whether it requests ads (requestsAds), the request (requestAd), its own readiness
// after the lifetime rule (networkReady), the show call (presentAd) and what close removes
// (removeAd).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/LifeToken.h"
#include "sdk/advertisement/AdvertControllerListener.h"

namespace Kemb {

class AdvertBaseController {
 public:
  static constexpr const char* TAG = "AdvertBaseController";
  static constexpr const char* EVENT_TAG_ADID = "ad-id";
  static constexpr const char* EVENT_TAG_NAME = "event-name";
  static constexpr const char* EVENT_TAG_VALUE = "event-value";
  static constexpr const char* CFG_TAG_ADID = "adid";
  static constexpr const char* CFG_TAG_ADLOADSECOND = "loadSecond";
  static constexpr const char* CFG_TAG_ADSHOWTIMES = "showTimes";
  static constexpr int32_t STATE_IDLE = 0;
  static constexpr int32_t STATE_LOADING = 1;
  static constexpr int32_t STATE_LOADED = 2;
  static constexpr int32_t STATE_ERROR = -1;

  virtual ~AdvertBaseController() = default;
  AdvertBaseController(const AdvertBaseController&) = delete;
  AdvertBaseController& operator=(const AdvertBaseController&) = delete;

  // Remembers the scene object and listener; a controller that requests ads then requests one
  // (nothing while a request is outstanding; state Loading before it, baseOnRequest after it).
  // Always true.
  virtual bool load(engine::GameObject* gameObject, AdvertControllerListener* listener);
  // Whether an ad is ready: the lifetime rule (an expired ad starts a reload), then the network's
  // own readiness.
  virtual bool Loaded();
  // Remembers the arguments and answers Loaded; when that is true the network shows the ad.
  virtual bool show(engine::GameObject* gameObject, AdvertControllerListener* listener);
  // Shows when loaded, else loads and shows as soon as the load completes.
  virtual bool loadAndShow(engine::GameObject* gameObject, AdvertControllerListener* listener);
  // Forgets the scene object, then the network removes what it shows (a banner). Always true.
  virtual bool close();
  // Same type, same source and same configured id.
  virtual bool Equals(const AdvertBaseController& controller) const;

  // Read-only views for the placement, the tools and tests.
  int32_t state() const { return m_state; }
  int32_t type() const { return m_type; }
  const std::string& source() const { return m_source; }
  const std::optional<std::string>& configuredId() const { return m_id; }
  std::optional<std::string> unitId() const { return ID(); }
  int32_t showTimes() const { return m_showTimes; }
  int64_t loadDate() const { return m_loadDate; }
  bool loadAndShowPending() const { return m_ifLoadAndShow; }
  int32_t validShowTimes() const { return m_validShowTimes; }
  int32_t validLoadSeconds() const { return m_validLoadSeconds; }
  const std::string& controllerName() const { return Name(); }
  engine::GameObject* rememberedGameObject() const { return m_gameObject.get(); }
  // The text of the last failure the network reported; none before the first.
  const std::optional<std::string>& lastError() const { return m_lastError; }
  // How many reports of this "event-name" ("request", "onAdReady", ...) the controller made.
  uint64_t reportCount(const std::string& eventName) const {
    auto it = m_reportCounts.find(eventName);
    return it == m_reportCounts.end() ? 0 : it->second;
  }

  // Banner refreshes the network told of (each one an ad on screen replaced, or a failed try that
  // left the shown one up), those of them that failed, and banner impressions reported through a
  // callback that makes no report (TopOn's). None of these are requests of the app.
  uint64_t refreshCount() const { return m_refreshes; }
  uint64_t refreshFailureCount() const { return m_refreshFailures; }
  uint64_t impressionCount() const { return m_impressions; }

  // The controller's placement table was replaced by a newer configuration: stop hearing the
  // network's shared callbacks (the router, the client's listener list). Base: nothing to do.
  virtual void retire() {}

  // The report name of this controller: source + "-" + ad type name.
  std::string EventTagName() const;

 protected:
  // Reads "adid", "loadSecond" and "showTimes" of the ad entry; throws KEMBJsonError when one of
  // the two integers is missing or not an integer.
  AdvertBaseController(const nlohmann::json& cfgObj, const std::optional<std::string>& appName,
                       const std::optional<std::string>& appDesc, bool ifDebug);

  // The unit id in effect: the test id in debug mode when there is one, else the configured id.
  virtual std::optional<std::string> ID() const;
  virtual bool ifLoadAndShow() const { return m_ifLoadAndShow; }

  // Hooks of the common steps; the base does nothing and is always ready.
  // True when `load` issues a network request (all but the Unity full-screen controllers).
  virtual bool requestsAds() const { return false; }
  // Issues the network request for ID() (with the controller's own log line).
  virtual void requestAd() {}
  // The network's readiness, asked after the lifetime rule passed.
  virtual bool networkReady() { return true; }
  // Calls the network's show; runs only when Loaded answered true.
  virtual void presentAd() {}
  // What close removes from the screen.
  virtual void removeAd() {}

  virtual void baseOnRequest();
  virtual void baseOnLoaded();
  virtual void baseOnShowed();
  virtual void baseOnClicked();
  virtual void baseOnRewarded(const std::optional<std::string>& message);
  virtual void baseOnError(const std::optional<std::string>& error);
  virtual void baseOnFinish(const std::optional<std::string>& info);
  virtual void baseOnDislike(const std::optional<std::string>& info);

  // Counts a banner refresh the network reported (see refreshCount), or an impression.
  void noteRefresh(bool failed) {
    ++m_refreshes;
    if (failed)
      ++m_refreshFailures;
  }
  void noteImpression() { ++m_impressions; }

  // A token that network callbacks hold weakly, so none reaches a controller that is gone.
  engine::LifeToken::Watch lifeToken() const { return m_lifeToken.watch(); }

  std::string m_controllerName;
  nlohmann::json m_cfgObj;
  engine::Handle<engine::GameObject> m_gameObject;
  std::optional<std::string> m_appName;
  std::optional<std::string> m_appDesc;
  int32_t m_type = 0;
  std::string m_source;
  std::optional<std::string> m_id;
  std::optional<std::string> m_testid;
  int32_t m_validShowTimes = 0;
  int32_t m_validLoadSeconds = 0;
  bool m_ifDebug = false;
  AdvertControllerListener* m_listener = nullptr;
  bool m_ifLoadAndShow = false;
  int64_t m_loadDate = 0;  // wall-clock ticks; 0 is the earliest date (never loaded)
  int32_t m_showTimes = 0;
  int32_t m_state = STATE_IDLE;

 private:
  const std::string& Name() const { return m_controllerName; }
  // Steps 1 to 3 of load: the log line, then remember a live scene object and a listener.
  void remember(std::string_view suffix, engine::GameObject* gameObject, AdvertControllerListener* listener);
  void log(int type, std::string_view suffix) const;
  // The lifetime rule of Loaded.
  bool lifetimeRule();
  void report(const char* eventName, const std::optional<std::string>* value) const;

  engine::LifeToken m_lifeToken;
  std::optional<std::string> m_lastError;
  mutable std::map<std::string, uint64_t> m_reportCounts;  // reports made, by event name
  uint64_t m_refreshes = 0;
  uint64_t m_refreshFailures = 0;
  uint64_t m_impressions = 0;
  bool m_expiryHandled = false;  // the lifetime ran out and its reload was started
};

}  // namespace Kemb
