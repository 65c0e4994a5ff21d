// AdvertPlacement: one named ad position. Holds the ordered ad units (controllers) that may serve
// it, loads all of them at once and shows one loaded unit chosen by the show policy (priority,
// rotation remembered across launches, or random). A show flag and a minimum launch count can
// switch it off. As the controllers' listener it relays their events to the game's listener.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "sdk/advertisement/AdvertBaseController.h"
#include "sdk/advertisement/AdvertControllerListener.h"
#include "sdk/advertisement/AdvertListener.h"

namespace Kemb {

class AdvertManager;

class AdvertPlacement : public AdvertControllerListener {
 public:
  static constexpr const char* TAG = "AdvertPlacement adver";
  static constexpr int32_t SHOWTYPE_PRIORITY = 0;
  static constexpr int32_t SHOWTYPE_ROTATE = 1;
  static constexpr int32_t SHOWTYPE_RANDOM = 2;

  ~AdvertPlacement() override = default;

  // The launch gate (0 or less: none).
  virtual int32_t ValidLaunchTime() const { return m_validLaunchTimes; }
  // Builds the controller that fits `source` and the placement's type and appends it. A malformed
  // ad entry throws KEMBJsonError from the controller's construction.
  virtual void addAdvertController(const nlohmann::json& cfgObj, const std::optional<std::string>& source);
  // True when at least one controller is loaded (every controller is asked).
  virtual bool isLoaded();
  // Shows one loaded controller chosen by the show policy; its show result, or false.
  virtual bool show(engine::GameObject* gameObject, AdvertListener* listener);
  // Closes every controller; always true.
  virtual bool close();

  // Every controller loads.
  bool load(engine::GameObject* gameObject, AdvertListener* listener);
  // Every controller loads and shows as soon as its load completes.
  bool loadAndShow(engine::GameObject* gameObject, AdvertListener* listener);

  void onAdLoaded(AdvertBaseController* controller) override;
  void onAdShowed(AdvertBaseController* controller) override;
  void onAdClicked(AdvertBaseController* controller) override;
  void onAdRewarded(AdvertBaseController* controller, const std::optional<std::string>& message) final;
  void onAdError(AdvertBaseController* controller, const std::optional<std::string>& error) override;
  void onAdFinish(AdvertBaseController* controller) override;

  // Read-only views (tools and tests).
  int32_t type() const { return m_type; }
  const std::string& position() const { return m_position; }
  int32_t showType() const { return m_showType; }
  bool ifShow() const { return m_ifShow; }
  int32_t lastIndex() const { return m_lastIndex; }
  const std::optional<std::string>& lastError() const { return m_error; }
  bool rewarded() const { return m_ifRewarded; }
  // The game's listener, or nullptr when none was handed in or it has been destroyed since.
  AdvertListener* listener() const { return m_listener.get(); }
  size_t controllerCount() const { return m_controllerList.size(); }
  AdvertBaseController* controller(size_t index) const { return m_controllerList.at(index).get(); }
  // The placement table was replaced: every controller stops hearing shared network callbacks.
  void retire();
  // Index of the first controller that Equals the given one; -1 when none.
  int32_t getControllerIndex(const AdvertBaseController& controller) const;

 private:
  friend class AdvertManager;
  AdvertPlacement(int32_t type, std::string position, int32_t showType, int32_t validLaunchTimes, bool ifShow,
                  bool ifDebug);

  bool internalLoad(engine::GameObject* gameObject, AdvertListener* listener, bool ifLoadAndShow);
  int32_t getNextControllerIndex(int32_t currentIndex) const;
  int32_t CurrentShowIndexByShowType();
  bool launchGateClosed(const char* what) const;
  void keepListener(AdvertListener* listener);
  void log(int type, const std::string& msg) const;

  int32_t m_type;
  std::string m_position;
  int32_t m_showType;
  int32_t m_validLaunchTimes;
  bool m_ifShow;
  bool m_ifDebug;
  engine::Watched<AdvertListener> m_listener;  // reads as none once the listener is destroyed
  int32_t m_lastIndex = -1;
  std::optional<std::string> m_error;
  bool m_ifRewarded = false;
  std::vector<std::unique_ptr<AdvertBaseController>> m_controllerList;
};

}  // namespace Kemb
