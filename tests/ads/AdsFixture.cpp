// Shared fixture of the ad mediation tests.
#include "tests/ads/AdsFixture.h"

#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"

namespace adstest {

// Sets up the SDK runtime that each ad mediation test runs in and builds the JSON configuration
// for it. A test nests Ad() entries in Place() and places in Doc(), then hands the document to
// makeManager(), which stores it as a preference before creating the manager.
AdsTest::AdsTest() {
  sdk_.emplace(Kemb::KEMBRuntime::Networks::Manual);
}

AdsTest::~AdsTest() = default;

void AdsTest::freshSdk() {
  sdk_.reset();
  sdk_.emplace(Kemb::KEMBRuntime::Networks::Manual);
}

void AdsTest::nextLaunch() {
  // The old runtime must end before the platform under it restarts, and the new one may begin only
  // afterwards.
  sdk_.reset();
  platform_.restart();
  sdk_.emplace(Kemb::KEMBRuntime::Networks::Manual);
}

Kemb::AdvertManager* AdsTest::makeManager(const nlohmann::json& doc, bool debug) {
  // Has to come before getInstance(), which builds the manager from the stored configuration.
  Kemb::KEMBUtil::setPreferenceString(Kemb::KEMBUtil::PREFERENCE_TAG_ADCONFIG, doc.dump());
  // The facade hands its channel to the ad manager, as at start-up.
  Kemb::AdvertManager* m =
      Kemb::AdvertManager::getInstance("Mirrorshot", "desc", debug, Kemb::KEMBManager::state().m_channel);
  Kemb::KEMBManager::state().m_adManager = m;
  // Events reported during creation are dropped, so tests count from zero.
  host_->clear();
  return m;
}

std::vector<std::string> AdsTest::params(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& e : host_->events())
    if (e.name == name)
      out.push_back(e.param);
  return out;
}

nlohmann::json Ad(const std::string& source, const std::string& adid, int loadSecond, int showTimes) {
  return {{"source", source}, {"adid", adid}, {"loadSecond", loadSecond}, {"showTimes", showTimes}};
}

nlohmann::json Vendor(const std::string& name, const std::string& appid, bool notinit) {
  return {{"name", name}, {"appid", appid}, {"notinit", notinit}};
}

// An empty placeList becomes an empty JSON array, not null.
nlohmann::json Doc(const std::vector<nlohmann::json>& placeList) {
  return {
      {"vendorList", nlohmann::json::array({Vendor("Admob", "ca-app-pub-1~2"),
                                            Vendor("TopOn", "appid1|appkey1"), Vendor("Unity", "1486550")})},
      {"placeList", nlohmann::json(placeList)}};
}

nlohmann::json Place(const std::string& name, const std::string& type,
                     const std::vector<nlohmann::json>& adList, const std::string& playModel, int launchTime,
                     bool show) {
  return {{"name", name},           {"type", type},
          {"playModel", playModel}, {"launchTime", launchTime},
          {"show", show},           {"adList", nlohmann::json(adList)}};
}

}  // namespace adstest
