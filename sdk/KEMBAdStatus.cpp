// KEMBAdStatus: the mediation report, read from the ad manager, the facade's pacing state and
// the ad clients' counters. Reading changes nothing and writes no log line.
#include "sdk/KEMBAdStatus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "adclients/AdSimulator.h"
#include "engine/Platform.h"
#include "sdk/KEMBConfigSchema.h"
#include "sdk/KEMBManager.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Kemb {

namespace {

// gmtime_r writes into a local tm, so the result does not depend on the machine's time zone or on
// a shared static buffer. Second 0 reads "1970-01-01 00:00:00".
std::string utcText(std::time_t secs) {
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// A date of the SDK's clock (100-ns ticks), as UTC text.
std::string dateText(int64_t ticks) {
  // The ticks count from an earlier start than Unix time, so the tick value of the Unix epoch
  // comes off before the division. A tick value 90 seconds past it reads "1970-01-01 00:01:30".
  return utcText(static_cast<std::time_t>((ticks - engine::kUnixEpochTicks) / engine::kTicksPerSecond));
}

// Reads the system clock directly, not the platform clock behind "sdk_clock_utc"; json() reports
// both so that a difference between them can be seen.
std::string wallClockUtc() {
  return utcText(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

// The division drops the fraction: a cooling time with 0.9 s left becomes 0, which lines() prints
// as "cooled".
int64_t wholeSeconds(int64_t ticks) {
  return ticks / engine::kTicksPerSecond;
}

// Looks the play model table up backwards, from number to name.
std::string playModelName(int32_t model) {
  for (const auto& [name, value] : KEMBConfigSchema::playModels())
    if (value == model)
      return name;
  // An unlisted number reads as "Priority", the same fallback that playModel() uses for an unknown
  // name.
  return "Priority";
}

// Whether the network has this controller's ad on screen now. Placements may share a unit id: a
// full-screen controller counts only when it has shown since its last load.
bool onScreen(const AdvertBaseController& c, const std::vector<engine::adclients::ShownAd>& shown) {
  const std::string id = c.unitId().value_or("");
  const bool banner = c.type() == AdvertConstants::ADTYPE_BANNER;
  if (!banner && c.showTimes() == 0)
    return false;
  // The last comparison sets two booleans against each other: a banner controller matches only a
  // banner ad, and a full-screen controller matches an ad of another type. The full-screen types
  // are not told apart here, which is why the show count is tested first.
  for (const auto& ad : shown)
    if (ad.network == c.source() && ad.unitId == id && (ad.type == "Banner") == banner)
      return true;
  return false;
}

// The on-screen test wins over the controller's own state, so an ad that is showing is not
// reported as loaded or idle.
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
std::optional<nlohmann::json> pacing(const std::string& placement, int64_t now) {
  const auto& params = KEMBManager::state().m_advertParam;
  // The closing underscore keeps placements apart whose names begin alike: the keys of "hint_rv"
  // do not count for a placement named "hint".
  const std::string prefix = std::string(KEMBManager::ADVERTPARAM_PREFIX) + "_" + placement + "_";
  bool any = false;
  if (params)
    for (const auto& [key, value] : *params)
      any |= key.rfind(prefix, 0) == 0;
  // The level-end interstitial gets a pacing entry even without parameters. Another placement
  // without any gets none, and json() then leaves out its "pacing" member.
  if (!any && placement != KEMBManager::AD_LEVELEND_INTERTISITIAL)
    return std::nullopt;
  nlohmann::json out;
  out["lowest_level"] = KEMBManager::getAdvertParamLowestLevel(placement);
  out["level_interval"] = KEMBManager::getAdvertParamLevelInterval(placement);
  const int32_t cooling = KEMBManager::getAdvertParamLevelCoolingTime(placement);
  out["cooling_seconds"] = cooling;
  // The running countdown is stored in the preferences under the same name as the level interval
  // parameter. Before it is first stored the member is null, which lines() prints as "not
  // started".
  const std::string countdownKey = prefix + KEMBManager::ADVERTPARAM_LI_SUFFIX;
  if (const auto stored = engine::Platform::get().prefs().getInt(countdownKey))
    out["countdown"] = *stored;
  else
    out["countdown"] = nullptr;
  int64_t last = 0;
  if (const auto& table = KEMBManager::state().m_advertCoolingTimeTable)
    if (auto it = table->find(placement); it != table->end())
      last = it->second;
  // Stays 0 when there is no cooling time or no recorded show. With 60 s of cooling and a show 45
  // s ago, 15 s are left; after 90 s the difference is negative and is held at 0. The cast below
  // keeps the product in 64 bits, since 300 s are already 3,000,000,000 ticks.
  int64_t left = 0;
  if (cooling > 0 && last > 0)
    left = std::max<int64_t>(0, static_cast<int64_t>(cooling) * engine::kTicksPerSecond - (now - last));
  out["cooling_left_seconds"] = wholeSeconds(left);
  return out;
}

// The caller reads the time and the list of shown ads once and passes them in, so the controllers
// of one report are judged at the same moment. Each member is written in every case, as null where
// there is no value.
nlohmann::json controllerJson(const AdvertBaseController& c, int64_t now,
                              const std::vector<engine::adclients::ShownAd>& shown) {
  nlohmann::json out;
  out["network"] = c.source();
  out["unit_id"] = c.unitId() ? nlohmann::json(*c.unitId()) : nlohmann::json(nullptr);
  // Only "loaded" can turn into "expired"; an ad on screen keeps "showing" whatever its age. The
  // age must exceed the lifetime: with 3600 s, an ad aged 3600 s still counts as loaded and one
  // aged 3601 s does not. A lifetime of 0 means no expiry.
  std::string state = stateName(c, onScreen(c, shown));
  // A loaded ad past its lifetime is reloaded the next time it is asked for.
  if (state == "loaded" && c.type() != AdvertConstants::ADTYPE_BANNER && c.validLoadSeconds() > 0 &&
      c.loadDate() > 0 && (now - c.loadDate()) / engine::kTicksPerSecond > c.validLoadSeconds())
    state = "expired";
  out["state"] = state;
  // A load date of 0 stands for no load so far. Both members are then null, and lines() prints
  // "never loaded".
  if (c.loadDate() > 0) {
    out["loaded_at"] = dateText(c.loadDate());
    out["age_seconds"] = wholeSeconds(now - c.loadDate());
  } else {
    out["loaded_at"] = nullptr;
    out["age_seconds"] = nullptr;
  }
  // With a limit of 3 and one show, 2 are left; more shows than the limit still give 0. Banners
  // and controllers without a limit get null, printed as "no limit".
  if (c.type() != AdvertConstants::ADTYPE_BANNER && c.validShowTimes() > 0)
    out["shows_left"] = std::max(0, c.validShowTimes() - c.showTimes());
  else
    out["shows_left"] = nullptr;
  out["last_error"] = c.lastError() ? nlohmann::json(*c.lastError()) : nlohmann::json(nullptr);
  return out;
}

// Calls fn for the controllers of the table in force and then for those of the table it replaced,
// so the reports made before a change of table stay in the sums. Without an ad manager fn is not
// called.
template <class Fn>
void forEachController(Fn fn) {
  AdvertManager* manager = AdvertManager::existing();
  if (!manager)
    return;
  auto walk = [&](const AdvertManager::PlacementTable& table) {
    for (const auto& [name, placement] : table)
      for (size_t i = 0; i < placement->controllerCount(); ++i)
        fn(*placement->controller(i));
  };
  walk(manager->placementList());
  if (const auto* backup = manager->backupPlacementList())
    walk(*backup);
}

}  // namespace

// These key names are shared with FromJson() and with the pairs printed by lines(). A key renamed
// only here would read as 0 in both.
nlohmann::json KEMBAdCounts::toJson() const {
  return {{"requests", requests},       {"fills", fills},         {"shows", shows},
          {"clicks", clicks},           {"failures", failures},   {"banner_shows", bannerShows},
          {"impressions", impressions}, {"refreshes", refreshes}, {"refresh_failures", refreshFailures}};
}

// Anything but an object gives a record of zeros.
KEMBAdCounts KEMBAdCounts::FromJson(const nlohmann::json& j) {
  KEMBAdCounts c;
  if (!j.is_object())
    return c;
  // Only an unsigned JSON number is taken; a missing key, a text, a fraction or a negative number
  // counts as 0. Parsed text stores 5 as unsigned, but a JSON value built from a signed C++ int is
  // not, and would read as 0 too.
  auto get = [&](const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned() ? it->get<uint64_t>() : uint64_t{0};
  };
  c.requests = get("requests");
  c.fills = get("fills");
  c.shows = get("shows");
  c.clicks = get("clicks");
  c.failures = get("failures");
  c.bannerShows = get("banner_shows");
  c.impressions = get("impressions");
  c.refreshes = get("refreshes");
  c.refreshFailures = get("refresh_failures");
  return c;
}

std::map<std::string, KEMBAdCounts> KEMBAdStatus::sdkCounts() {
  std::map<std::string, KEMBAdCounts> out;
  // Creates a zero entry for each known network, so one without controllers is still present and
  // json() can look it up with at().
  for (const std::string& network : KEMBConfigSchema::networks())
    out[network];
  forEachController([&](const AdvertBaseController& c) {
    KEMBAdCounts& n = out[c.source()];
    // The event numbers come from the controller's reports by name, and "onAdShow" is split by ad
    // type into banner and full-screen shows. Impressions and refreshes have counters of their own
    // because they make no show event.
    n.requests += c.reportCount("request");
    n.fills += c.reportCount("onAdReady");
    (c.type() == AdvertConstants::ADTYPE_BANNER ? n.bannerShows : n.shows) += c.reportCount("onAdShow");
    n.clicks += c.reportCount("onAdClick");
    n.failures += c.reportCount("onAdFailed");
    n.impressions += c.impressionCount();
    n.refreshes += c.refreshCount();
    n.refreshFailures += c.refreshFailureCount();
  });
  return out;
}

std::map<std::string, KEMBAdCounts> KEMBAdStatus::networkCounts() {
  std::map<std::string, KEMBAdCounts> out;
  for (const std::string& network : KEMBConfigSchema::networks()) {
    const auto n = engine::adclients::AdSimulator::instance().counters(network);
    // The values are assigned by position, so their order must follow the fields of KEMBAdCounts.
    // Swapping two fields there would mix up the numbers here without a compile error, as they
    // share one type.
    out[network] = {n.requests,    n.fills,       n.opened,    n.reportedClicks(), n.reportedFailures(),
                    n.bannerShows, n.impressions, n.refreshes, n.refreshFailures};
  }
  return out;
}

nlohmann::json KEMBAdStatus::json() {
  nlohmann::json out;
  out["generated_utc"] = wallClockUtc();
  AdvertManager* manager = AdvertManager::existing();
  const int64_t now = engine::Platform::get().clock().nowTicks();
  out["sdk_clock_utc"] = dateText(now);
  // Both containers exist before the early return below, so a reader finds them, empty, even when
  // there is no ad manager.
  out["placements"] = nlohmann::json::array();
  out["networks"] = nlohmann::json::object();
  if (!manager) {
    out["ad_manager"] = false;
    return out;
  }
  out["ad_manager"] = true;
  const auto shown = engine::adclients::AdSimulator::instance().showing();
  for (const auto& [name, placement] : manager->placementList()) {
    nlohmann::json p;
    p["name"] = name;
    p["type"] = AdvertManager::getAdTtypeString(placement->type());
    p["play_model"] = playModelName(placement->showType());
    p["show"] = placement->ifShow();
    p["launch_gate"] = placement->ValidLaunchTime();
    p["last_shown_index"] = placement->lastIndex();
    if (auto pace = pacing(name, now))
      p["pacing"] = *pace;
    p["controllers"] = nlohmann::json::array();
    for (size_t i = 0; i < placement->controllerCount(); ++i)
      p["controllers"].push_back(controllerJson(*placement->controller(i), now, shown));
    out["placements"].push_back(std::move(p));
  }
  // Both records are taken once, before the loop. Each holds an entry for every name in
  // networks(), which the at() calls rely on, since at() throws for an absent key.
  const auto sdk = sdkCounts();
  const auto nets = networkCounts();
  for (const std::string& network : KEMBConfigSchema::networks()) {
    const auto n = engine::adclients::AdSimulator::instance().counters(network);
    nlohmann::json j;
    j["sdk"] = sdk.at(network).toJson();
    j["network"] = nets.at(network).toJson();
    // Keeps the network's own answers next to the record of what the app heard. lines() takes the
    // fill rate from these fills and failures.
    j["answers"] = {{"fills", n.fills}, {"failures", n.failures}, {"opened", n.opened}, {"clicks", n.clicks}};
    out["networks"][network] = std::move(j);
  }
  return out;
}

namespace {

// Safe reading of a saved report (a file that may have been edited): a missing member or one of
// another type reads as null or as the default.
const nlohmann::json& member(const nlohmann::json& j, const char* key) {
  // The function returns a reference, so the null value must outlive the call. It also lets
  // lookups be chained: a member of an absent member is null again.
  static const nlohmann::json none;
  if (!j.is_object())
    return none;
  auto it = j.find(key);
  return it == j.end() ? none : *it;
}

// Numbers and booleans are printed as JSON writes them, so a countdown of 3 gives "3". Null,
// objects and arrays give the `none` text.
std::string textOf(const nlohmann::json& j, const char* key, const std::string& none = "") {
  const nlohmann::json& m = member(j, key);
  if (m.is_string())
    return m.get<std::string>();
  if (m.is_number() || m.is_boolean())
    return m.dump();
  return none;
}

// Only whole numbers are read, signed or unsigned; 2.5 or the text "2" gives the fallback.
int64_t numberOf(const nlohmann::json& j, const char* key, int64_t fallback = 0) {
  const nlohmann::json& m = member(j, key);
  return m.is_number_integer() ? m.get<int64_t>() : fallback;
}

}  // namespace

std::vector<std::string> KEMBAdStatus::lines(const nlohmann::json& r) {
  std::vector<std::string> out;
  out.push_back("Ad mediation at " + textOf(r, "generated_utc", "?") + " UTC (SDK clock " +
                textOf(r, "sdk_clock_utc", "?") + " UTC)");
  // Only a real JSON true passes; null, a number or the text "true" ends the report here.
  if (member(r, "ad_manager") != true) {
    out.push_back("  the ad manager has not started");
    return out;
  }
  // A named static object lets the conditional expressions below bind a reference without copying
  // an array. Anything that is not an array is then printed like an empty one.
  static const nlohmann::json emptyArray = nlohmann::json::array();
  const nlohmann::json& placements =
      member(r, "placements").is_array() ? member(r, "placements") : emptyArray;
  for (const auto& p : placements) {
    out.push_back("placement " + textOf(p, "name") + ": " + textOf(p, "type") + ", play model " +
                  textOf(p, "play_model") + ", show " + (member(p, "show") == true ? "on" : "off") +
                  ", launch gate " + std::to_string(numberOf(p, "launch_gate")) + ", last shown index " +
                  std::to_string(numberOf(p, "last_shown_index", -1)));
    const nlohmann::json& q = member(p, "pacing");
    if (q.is_object()) {
      std::string line = "  pacing: lowest level " + std::to_string(numberOf(q, "lowest_level")) +
                         ", level interval " + std::to_string(numberOf(q, "level_interval")) +
                         ", countdown " + textOf(q, "countdown", "not started") + ", cooling " +
                         std::to_string(numberOf(q, "cooling_seconds")) + " s";
      const int64_t left = numberOf(q, "cooling_left_seconds");
      line += left > 0 ? ", cooling left " + std::to_string(left) + " s" : ", cooled";
      out.push_back(line);
    }
    const nlohmann::json& controllers =
        member(p, "controllers").is_array() ? member(p, "controllers") : emptyArray;
    if (controllers.empty())
      out.push_back("  no controllers");
    for (size_t i = 0; i < controllers.size(); ++i) {
      const auto& c = controllers[i];
      std::string line = "  [" + std::to_string(i) + "] " + textOf(c, "network") + " " +
                         textOf(c, "unit_id", "(no id)") + " " + textOf(c, "state");
      if (member(c, "loaded_at").is_string())
        line += ", loaded " + textOf(c, "loaded_at") + " (age " + textOf(c, "age_seconds", "0") + " s)";
      else
        line += ", never loaded";
      line += ", shows left " + textOf(c, "shows_left", "no limit");
      line += ", last error ";
      if (member(c, "last_error").is_string())
        line.append("\"").append(textOf(c, "last_error")).append("\"");
      else
        line += "none";
      out.push_back(line);
    }
  }
  out.push_back("networks (SDK reports / network's counters):");
  const nlohmann::json& nets = member(r, "networks");
  if (nets.is_object())
    for (const auto& [network, j] : nets.items()) {
      const auto& s = member(j, "sdk");
      const auto& n = member(j, "network");
      const auto& a = member(j, "answers");
      // Prints the SDK's number before the network's: "5/4" means the controllers reported five
      // and the counters hold four.
      auto pair = [&](const char* key) {
        return std::to_string(numberOf(s, key)) + "/" + std::to_string(numberOf(n, key));
      };
      std::string line = "  " + network + ": requests " + pair("requests") + ", fills " + pair("fills") +
                         ", shows " + pair("shows") + ", clicks " + pair("clicks") + ", failures " +
                         pair("failures") + ", fill rate ";
      const int64_t fills = numberOf(a, "fills");
      const int64_t failures = numberOf(a, "failures");
      // Without an answer there is no rate, and this also avoids dividing by zero. The test is "at
      // most 0" because an edited report may hold negative numbers.
      if (fills + failures <= 0) {
        line += "-";
      } else {
        char rate[16];
        // Three fills and one failure give "75%"; two fills and one failure round to "67%".
        // snprintf cuts a longer text to the buffer.
        std::snprintf(rate, sizeof rate, "%.0f%%",
                      100.0 * static_cast<double>(fills) / static_cast<double>(fills + failures));
        line += rate;
      }
      line += ", banner shows " + pair("banner_shows") + ", impressions " + pair("impressions") +
              ", banner refreshes " + pair("refreshes") + " (failed " + pair("refresh_failures") + ")";
      out.push_back(line);
    }
  return out;
}

std::vector<std::string> KEMBAdStatus::lines() {
  return lines(json());
}

// Looks only at the table in force, and the first match wins where placements share a unit id. A
// controller without a unit id matches no text, and banners are skipped, so an id that only a
// banner uses gives "Interstitial".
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
