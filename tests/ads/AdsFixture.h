// Shared fixture of the ad mediation tests: a test platform with a fake wall clock, a recording
// host, and a fresh SDK runtime for each test (KEMBRuntime: the simulated ad clients in manual
// mode, so tests deliver every callback; no ad manager yet; the facade state and string table as
// after class construction).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/KEMBRuntime.h"
#include "sdk/advertisement/AdvertControllerListener.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestPlatform.h"

namespace adstest {

// A controller listener that records the events it hears, as "onAdLoaded" etc.
class RecordingControllerListener : public Kemb::AdvertControllerListener {
 public:
  void onAdLoaded(Kemb::AdvertBaseController*) override { events.push_back("onAdLoaded"); }
  void onAdShowed(Kemb::AdvertBaseController*) override { events.push_back("onAdShowed"); }
  void onAdClicked(Kemb::AdvertBaseController*) override { events.push_back("onAdClicked"); }
  void onAdRewarded(Kemb::AdvertBaseController*, const std::optional<std::string>& m) override {
    events.push_back("onAdRewarded " + m.value_or("<none>"));
  }
  void onAdError(Kemb::AdvertBaseController*, const std::optional<std::string>& e) override {
    events.push_back("onAdError " + e.value_or("<none>"));
  }
  void onAdFinish(Kemb::AdvertBaseController*) override { events.push_back("onAdFinish"); }
  std::vector<std::string> events;
};

// A game listener that records "<event> <type> <position>".
class RecordingAdvertListener : public Kemb::AdvertListener {
 public:
  void onAdLoaded(int32_t t, const std::string& p) override { add("onAdLoaded", t, p); }
  void onAdShowed(int32_t t, const std::string& p) override { add("onAdShowed", t, p); }
  void onAdClicked(int32_t t, const std::string& p) override { add("onAdClicked", t, p); }
  void onAdRewarded(int32_t t, const std::string& p) override { add("onAdRewarded", t, p); }
  void onAdError(int32_t t, const std::string& p, const std::optional<std::string>&) override {
    add("onAdError", t, p);
  }
  void onAdFinished(int32_t t, const std::string& p) override { add("onAdFinished", t, p); }
  std::vector<std::string> events;

 private:
  void add(const char* what, int32_t t, const std::string& p) {
    events.push_back(std::string(what) + " " + std::to_string(t) + " " + p);
  }
};

class AdsTest : public ::testing::Test {
 protected:
  AdsTest();
  ~AdsTest() override;

  // This test's SDK runtime ends and a fresh one begins (the preferences and files stay).
  void freshSdk();
  // The next launch of the program: the SDK runtime ends, the platform restarts on the same data
  // folder, and a fresh runtime begins.
  void nextLaunch();

  // Stores `doc` as the ad configuration and creates the ad manager from it.
  Kemb::AdvertManager* makeManager(const nlohmann::json& doc, bool debug = false);
  // The parameter strings of the events named `name`, in order.
  std::vector<std::string> params(const std::string& name) const;
  // Event names reported since the last clear.
  std::vector<std::string> eventNames() const { return host_->eventNames(); }
  // True when some log line contains `text`.
  bool logged(const std::string& text) const { return platform_.log().contains(text); }
  size_t loggedCount(const std::string& text) const { return platform_.log().count(text); }
  void advanceSeconds(double s) { platform_.clock().advanceSeconds(s); }

  mutable testsupport::TestPlatform platform_;
  testsupport::ScopedRecordingHost host_;
  // After the platform: the runtime ends before the platform does.
  std::optional<Kemb::KEMBRuntime::Scope> sdk_;
};

// One ad entry of the configuration.
nlohmann::json Ad(const std::string& source, const std::string& adid, int loadSecond = 0, int showTimes = 0);
// A vendor entry.
nlohmann::json Vendor(const std::string& name, const std::string& appid, bool notinit = false);
// A document with the three vendors and the given placements.
nlohmann::json Doc(const std::vector<nlohmann::json>& placeList);
// A placement entry.
nlohmann::json Place(const std::string& name, const std::string& type,
                     const std::vector<nlohmann::json>& adList, const std::string& playModel = "Priority",
                     int launchTime = 0, bool show = true);

}  // namespace adstest
