// AdvertTopOnFullscreenController: request, show and the shared callback mapping of the TopOn
// full-screen kinds.
#include "sdk/advertisement/topon/AdvertTopOnFullscreenController.h"

#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertConstants.h"

namespace Kemb::advertisement::TopOn {

// Carries out requests and shows for any TopOn full-screen kind by calling through the function
// pointers and texts of a Kind. A derived class supplies the Kind and forwards its service's
// callbacks to the ad... methods, which log a line and then report to the base. Only a reference
// to the Kind is kept, so it must outlive the controller.
AdvertTopOnFullscreenController::AdvertTopOnFullscreenController(const nlohmann::json& cfgObj,
                                                                 const std::optional<std::string>& appName,
                                                                 const std::optional<std::string>& appDesc,
                                                                 bool ifDebug, const Kind& kind)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug), kind_(kind) {
  m_type = kind.type;
  m_source = AdvertConstants::ADSOURCE_TOPON;
  m_controllerName = kind.tag;
}

void AdvertTopOnFullscreenController::requestAd() {
  const std::string id(KEMBUtil::orEmpty(ID()));
  kind_.load(id);
  // Written after the service call returns, so a callback made inside that call would log its line
  // first.
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, kind_.tag, kind_.loadLine + id);
}

void AdvertTopOnFullscreenController::presentAd() {
  // Uses the same ID() as the request, which is how the service finds the ad that was loaded.
  kind_.show(std::string(KEMBUtil::orEmpty(ID())));
}

void AdvertTopOnFullscreenController::adLoaded(const std::string& unitId) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, kind_.tag, kind_.loadedLine + unitId);
  baseOnLoaded();
}

void AdvertTopOnFullscreenController::adLoadFailed(const std::string& message) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, kind_.tag, kind_.errorLine + message);
  baseOnError(message);
}

void AdvertTopOnFullscreenController::adShown(const std::string& unitId) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, kind_.tag, kind_.showLine + unitId);
  baseOnShowed();
}

void AdvertTopOnFullscreenController::adClosed(const std::string& unitId) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, kind_.tag, kind_.closedLine + unitId);
  // The base gets the kind's fixed text, while the unit id goes only to the log.
  baseOnFinish(std::string(kind_.closedInfo));
}

void AdvertTopOnFullscreenController::adClicked(const std::string& unitId) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, kind_.tag, kind_.clickLine + unitId);
  baseOnClicked();
}

void AdvertTopOnFullscreenController::adFailedToShow(const std::string& line,
                                                     const std::optional<std::string>& report) {
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_ERROR, kind_.tag, line);
  // Without a report the failure ends at the log line and the base hears nothing of it.
  if (report)
    baseOnError(report);
}

}  // namespace Kemb::advertisement::TopOn
