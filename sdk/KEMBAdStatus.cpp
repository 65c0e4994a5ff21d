// KEMBAdStatus: the mediation report, read from the ad manager, the facade's pacing state and
// the ad clients' counters. Reading changes nothing and writes no log line.
#include "sdk/KEMBAdStatus.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "adclients/AdSimulator.h"
#include "engine/Platform.h"
#include "sdk/KEMBConfigSchema.h"
#include "sdk/KEMBManager.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Kemb {

namespace {

std::string dateText(int64_t ticks) {
  const std::time_t secs =
      static_cast<std::time_t>((ticks - engine::kUnixEpochTicks) / engine::kTicksPerSecond);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string seconds(int64_t ticks) {
  return std::to_string(ticks / engine::kTicksPerSecond) + " s";
}

std::string playModelName(int32_t model) {
  for (const auto& [name, value] : KEMBConfigSchema::playModels())
    if (value == model)
      return name;
  return "Priority";
}

// Whether the network has this controller's ad on screen now. Placements may share a unit id: a
// full-screen controller counts only when it has shown since its last load.
bool onScreen(const AdvertBaseController& c, const std::vector<engine::adclients::ShownAd>& shown) {
  const std::string id = c.unitId().value_or("");
  const bool banner = c.type() == AdvertConstants::ADTYPE_BANNER;
  if (!banner && c.showTimes() == 0)
    return false;
  for (const auto& ad : shown)
    if (ad.network == c.source() && ad.unitId == id && (ad.type == "Banner") == banner)
      return true;
  return false;
}

std::string stateName(const AdvertBaseController& c, bool showing) {
  if (showing)
    return "showing";
  switch (c.state()) {
    case AdvertBaseController::STATE_LOADING:
      return "loading";
    case AdvertBaseController::STATE_LOADED:
      return "loaded";
    case AdvertBaseController::STATE_ERROR:
      return "failed";
    default:
      return "idle";
  }
}

// The level-end pacing of a placement, when the game-box configuration gives it any parameter.
std::optional<std::string> pacing(const std::string& placement, int64_t now) {
  const auto& params = KEMBManager::state().m_advertParam;
  const std::string prefix = std::string(KEMBManager::ADVERTPARAM_PREFIX) + "_" + placement + "_";
  bool any = false;
  if (params)
    for (const auto& [key, value] : *params)
      any |= key.rfind(prefix, 0) == 0;
  if (!any && placement != KEMBManager::AD_LEVELEND_INTERTISITIAL)
    return std::nullopt;
  const int32_t lowest = KEMBManager::getAdvertParamLowestLevel(placement);
  const int32_t interval = KEMBManager::getAdvertParamLevelInterval(placement);
  const int32_t cooling = KEMBManager::getAdvertParamLevelCoolingTime(placement);
  const std::string countdownKey = prefix + KEMBManager::ADVERTPARAM_LI_SUFFIX;
  const auto stored = engine::Platform::get().prefs().getInt(countdownKey);
  std::string out = "pacing: lowest level " + std::to_string(lowest) + ", level interval " +
                    std::to_string(interval) + ", countdown " +
                    (stored ? std::to_string(*stored) : "not started") + ", cooling " +
                    std::to_string(cooling) + " s";
  int64_t last = 0;
  if (const auto& table = KEMBManager::state().m_advertCoolingTimeTable)
    if (auto it = table->find(placement); it != table->end())
      last = it->second;
  if (cooling > 0 && last > 0) {
    const int64_t left = static_cast<int64_t>(cooling) * engine::kTicksPerSecond - (now - last);
    out += left > 0 ? ", cooling left " + seconds(left) : ", cooled";
  } else {
    out += ", cooled";
  }
  return out;
}

}  // namespace

std::vector<std::string> KEMBAdStatus::lines() {
  std::vector<std::string> out;
  AdvertManager* manager = AdvertManager::existing();
  const int64_t now = engine::Platform::get().clock().nowTicks();
  out.push_back("Ad mediation at " + dateText(now) + " UTC");
  if (!manager) {
    out.push_back("  the ad manager has not started");
    return out;
  }
  const auto shown = engine::adclients::AdSimulator::instance().showing();
  for (const auto& [name, placement] : manager->placementList()) {
    out.push_back("placement " + name + ": " + AdvertManager::getAdTtypeString(placement->type()) +
                  ", play model " + playModelName(placement->showType()) + ", show " +
                  (placement->ifShow() ? "on" : "off") + ", launch gate " +
                  std::to_string(placement->ValidLaunchTime()) + ", last shown index " +
                  std::to_string(placement->lastIndex()));
    if (auto p = pacing(name, now))
      out.push_back("  " + *p);
    if (placement->controllerCount() == 0)
      out.push_back("  no controllers");
    for (size_t i = 0; i < placement->controllerCount(); ++i) {
      const AdvertBaseController& c = *placement->controller(i);
      std::string line = "  [" + std::to_string(i) + "] " + c.source() + " " +
                         c.unitId().value_or("(no id)") + " " + stateName(c, onScreen(c, shown));
      if (c.loadDate() > 0)
        line += ", loaded " + dateText(c.loadDate()) + " (age " + seconds(now - c.loadDate()) + ")";
      else
        line += ", never loaded";
      if (c.type() != AdvertConstants::ADTYPE_BANNER && c.validShowTimes() > 0)
        line += ", shows left " + std::to_string(std::max(0, c.validShowTimes() - c.showTimes()));
      else
        line += ", shows left no limit";
      line += ", last error " + (c.lastError() ? "\"" + *c.lastError() + "\"" : std::string("none"));
      out.push_back(line);
    }
  }
  out.push_back("networks:");
  for (const std::string& network : KEMBConfigSchema::networks()) {
    const auto n = engine::adclients::AdSimulator::instance().counters(network);
    std::string line = "  " + network + ": requests " + std::to_string(n.requests) + ", fills " +
                       std::to_string(n.fills) + ", fill rate ";
    if (n.fills + n.failures == 0) {
      line += "-";
    } else {
      char rate[16];
      std::snprintf(rate, sizeof rate, "%.0f%%",
                    100.0 * static_cast<double>(n.fills) / static_cast<double>(n.fills + n.failures));
      line += rate;
    }
    line += ", opened " + std::to_string(n.opened) + ", clicks " + std::to_string(n.clicks);
    out.push_back(line);
  }
  return out;
}

std::string KEMBAdStatus::adTypeOf(const std::string& source, const std::string& unitId) {
  if (AdvertManager* manager = AdvertManager::existing())
    for (const auto& [name, placement] : manager->placementList())
      for (size_t i = 0; i < placement->controllerCount(); ++i) {
        const AdvertBaseController& c = *placement->controller(i);
        if (c.source() == source && c.unitId() == unitId && c.type() != AdvertConstants::ADTYPE_BANNER)
          return AdvertManager::getAdTtypeString(c.type());
      }
  return AdvertManager::getAdTtypeString(AdvertConstants::ADTYPE_INTERSTITIAL);
}

std::string KEMBAdStatus::text() {
  std::string out;
  for (const auto& l : lines())
    out += l + "\n";
  return out;
}

}  // namespace Kemb
