// Shared machinery of the simulated ad-network clients: fill, latency and failure settings, the one
// seeded generator every draw comes from (fill, latency, failure kind, and the SDK's random show
// policy), a worker thread that answers loads and ends shown ads after their time (handing every
// callback to the main-thread dispatcher), the list of ads currently on screen for the window with
// presses on them, per-network counters, a bounded record of client calls, and a manual test mode
// in which nothing happens by itself and tests deliver callbacks when they choose.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "adclients/AdFailure.h"
#include "adclients/AdScenario.h"
#include "engine/LifeToken.h"

namespace engine {
class Dispatcher;
class Settings;
}  // namespace engine

namespace engine::adclients {

// How the simulated networks behave.
struct AdSimSettings {
  double fillRate = 0.9;               // share of loads answered with an ad (0..1)
  double latencySeconds = 0.4;         // time from a load (or a show) to its answer
  double showSeconds = 5.0;            // how long a shown interstitial or rewarded ad stays up
  uint64_t seed = 1;                   // seed of the one generator of every draw
  double latencyJitter = 0.0;          // each answer's latency is drawn within +-this share of latencySeconds
  double timeoutSeconds = 8.0;         // a load failing with a time-out is answered this late
  double bannerRefreshSeconds = 30.0;  // AdMob and TopOn banners on screen refresh this often
  // Failure kinds drawn (uniformly) for an unfilled load, per network ("Admob", "TopOn", "Unity");
  // a network not listed fails with no fill.
  std::map<std::string, std::vector<AdFailure>> failureKinds;
  // Age after which a loaded but unshown full-screen ad expires, per network; <= 0 never.
  std::map<std::string, double> expirySeconds{{"Admob", 3600.0}, {"TopOn", 14400.0}, {"Unity", 3600.0}};
  // The Unity Ads placements of the game's dashboard (each is prepared when the app loads it).
  std::vector<std::string> unityPlacements{"video", "rewardedVideo"};
  size_t callRecordLimit = 4096;  // the call record keeps this many latest calls
  // Per network fill, latency and failure kinds over the run, over the values above.
  std::optional<AdScenario> scenario;

  // Largest latency, show time, time-out and banner refresh a setting may ask for (a day).
  static constexpr double kMaxSeconds = 86400.0;
  // Largest expiry age a setting may ask for (a year).
  static constexpr double kMaxExpirySeconds = 365.0 * 86400.0;

  // Reads "ad_fill_rate", "ad_latency_seconds", "ad_latency_jitter", "ad_show_seconds",
  // "ad_timeout_seconds", "ad_banner_refresh_seconds", "ad_seed", "ad_failures_<network>" (a
  // comma-separated list of failure kinds), "ad_expiry_seconds_<network>" and
  // "ad_unity_placements" (comma-separated) where present. A value out of its range (see the
  // limits above; rates and jitter 0 to 1) is an error line naming key and value, then the default.
  static AdSimSettings FromSettings(const engine::Settings& settings);
};

// What the simulator decided for one load.
struct AdLoadAnswer {
  bool filled = false;
  AdFailure failure = AdFailure::NoFill;  // when not filled
  double delaySeconds = 0;                // from the request to the answer
};

// Counters of one network since the last reset. Beside what happened, they say what of it the
// network told the app, so that the app's own record can be checked against them.
struct AdNetworkCounters {
  uint64_t requests = 0;         // loads the app asked for, answered or to be answered
  uint64_t fills = 0;            // answers with an ad (loads, and banner refreshes reported as loads)
  uint64_t failures = 0;         // answers with a failure (the same)
  uint64_t opened = 0;           // full-screen ads that opened
  uint64_t clicks = 0;           // presses on an ad of the network
  uint64_t refreshes = 0;        // banner refreshes of an ad on screen (not requests of the app)
  uint64_t refreshFailures = 0;  // those of them that failed (the banner shown so far stays)
  uint64_t bannerShows = 0;      // banner shows reported through a show callback (AdMob, Unity)
  uint64_t impressions = 0;      // banner impressions reported through an impression callback (TopOn)
  uint64_t silentFailures = 0;   // failures the network does not report (Unity: just not ready)
  uint64_t silentClicks = 0;     // presses the network has no callback for
  uint64_t failureReports = 0;   // failure reports besides answers (failed shows, client-wide errors)

  // The failure reports the app heard: answers reported as failures, and the other reports.
  uint64_t reportedFailures() const { return failures - silentFailures + failureReports; }
  uint64_t reportedClicks() const { return clicks - silentClicks; }
};

// What a load is, for the counters.
enum class AdLoadKind {
  Request,             // the app asked for an ad
  RefreshReported,     // a banner on screen refreshed; the network reports it as a load
  RefreshNotReported,  // a banner on screen refreshed; the network has no load callback for it
};

// One call made on a client, as recorded for tests.
struct AdCall {
  std::string network;    // "Admob", "TopOn", "Unity"
  std::string operation;  // for example "interstitial.load"
  std::string unitId;     // unit or placement id the call names, empty when none
  std::string detail;     // further argument text (position, size, ...), empty when none
};

// An ad currently on screen.
struct ShownAd {
  uint64_t token = 0;       // identifies the ad for closeShown
  std::string network;      // "Admob", "TopOn", "Unity"
  std::string type;         // "Banner", "Interstitial", "RewardVideo"
  std::string unitId;       // the network's unit or placement id
  std::string position;     // banners: "Top" or "Bottom"; empty for full-screen ads
  double secondsLeft = -1;  // time until it closes by itself; -1 for banners (stay until removed)
};

enum class AdSimMode {
  Threaded,  // loads and shows are answered by the worker thread after their latency
  Manual,    // test mode: nothing is answered by itself; tests deliver callbacks synchronously
};

class AdSimulator {
 public:
  // The simulator of the networks in force (AdNetworks::current()), shared by the three clients.
  static AdSimulator& instance();
  // Replaces the settings (the app's --ad-fill goes through setFillRate).
  static void configure(const AdSimSettings& settings);
  // Sets only the fill rate, clamped to 0..1.
  static void setFillRate(double rate);

  AdSimSettings settings() const;
  AdSimMode mode() const;
  // Switches mode; pending answers and shown ads are dropped.
  void setMode(AdSimMode mode);
  // Drops pending answers, shown ads and the call record (tests, between cases).
  void reset();

  // Measures latencies and show times on the frame clock from now on: the frame loop calls this
  // with the game time after every frame, and answers that are due are handed to the dispatcher
  // then (deterministic headless runs, whose frames run faster than real time).
  void setFrameTime(double seconds);
  // Back to real time (the worker thread).
  void useRealTime();

  // Decides a load of `network`: not initialised and empty unit ids fail at once (after the
  // latency); otherwise fill, failure kind and latency are drawn, in that order. Counts the request.
  AdLoadAnswer decideLoad(const std::string& network, const std::string& unitId, bool initialized,
                          AdLoadKind kind = AdLoadKind::Request);
  // A uniform index in [0, count) from the seeded generator (0 when count <= 1, with no draw).
  int drawIndex(int count);
  // The simulator's clock: frame time in headless runs, else steady seconds.
  double now() const;
  // Expiry age of a loaded full-screen ad of `network`; <= 0 never expires.
  double expirySeconds(const std::string& network) const;
  // Counts a press on an ad of `network`; `reported` when the client raises a click for it.
  void countClick(const std::string& network, bool reported = true);
  // Counts a failed answer that the network does not report to the app.
  void countSilentFailure(const std::string& network);
  // Counts `n` failure reports that are not load answers (a failed show, a client-wide error).
  void countFailureReports(const std::string& network, uint64_t n = 1);
  // Counts a banner show the network reported to the app: through a show callback, or (TopOn)
  // through an impression callback that is not a show.
  void countBannerShow(const std::string& network, bool asImpression = false);
  // The counters of one network.
  AdNetworkCounters counters(const std::string& network) const;

  // Runs `fn` on the main thread after `seconds` (Threaded mode: the worker posts it to the
  // dispatcher); does nothing in Manual mode. Answers whether it was scheduled.
  bool after(double seconds, std::function<void()> fn);

  // Puts an ad on screen. `onEnd(closedByUser)` runs on the main thread when its time is up
  // (Threaded mode, `seconds` >= 0) or when closeShown ends it. Answers the ad's token.
  uint64_t openAd(ShownAd ad, double seconds, std::function<void(bool closedByUser)> onEnd);
  // Shows a full-screen ad: in Threaded mode it opens on the main thread (`onOpen`) and then
  // stays up for the show time; in Manual mode it is only put on the list (tests deliver the rest).
  // `onPress` runs when the window reports a press on the ad's body.
  void showFullScreen(ShownAd ad, std::function<void()> onOpen, std::function<void(bool closedByUser)> onEnd,
                      std::function<void()> onPress = {});
  // Sets what a press on a shown ad does (banners set it after openAd).
  void setPressHandler(uint64_t token, std::function<void()> onPress);
  // A press on the body of a shown ad (main thread): runs its press handler; false when the ad is
  // not showing or has none.
  bool press(uint64_t token);
  // Takes an ad off the screen without calling its end handler (the client removed it).
  void removeAd(uint64_t token);
  // The window's close button (main thread): ends the ad now; false when it is not showing.
  bool closeShown(uint64_t token);
  // Ends a shown ad as if its time ran out (tests in Manual mode); false when not showing.
  bool finishShown(uint64_t token);
  // The ads currently on screen, oldest first.
  std::vector<ShownAd> showing() const;

  // Appends to the record of calls.
  void record(AdCall call);
  // The calls made since the last reset, in order (at most callRecordLimit latest ones).
  std::vector<AdCall> calls() const;
  // The calls of one network whose operation is `operation` (all operations when empty).
  std::vector<AdCall> calls(const std::string& network, const std::string& operation = "") const;

  ~AdSimulator();

 private:
  friend class AdNetworks;  // the one owner
  AdSimulator();
  struct Timer {
    uint64_t generation;
    engine::Dispatcher* dispatcher;
    std::function<void()> fn;
  };
  struct Open {
    ShownAd ad;
    double endsAt;  // steady seconds, < 0 when it never ends by itself
    std::function<void(bool)> onEnd;
    std::function<void()> onPress;
  };
  void workerLoop();
  void ensureWorker();
  static double steadyNow();
  double nowLocked() const { return frameBase_ ? frameNow_ : steadyNow(); }
  double drawUnitLocked() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
  void postDueLocked(std::vector<Timer>& out);
  bool endAd(uint64_t token, bool closedByUser);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  AdSimSettings settings_;
  AdSimMode mode_ = AdSimMode::Threaded;
  std::mt19937_64 rng_;
  uint64_t generation_ = 1;
  uint64_t nextToken_ = 1;
  std::multimap<double, Timer> timers_;
  std::map<uint64_t, Open> open_;
  std::deque<AdCall> calls_;
  std::map<std::string, AdNetworkCounters> counters_;
  std::thread worker_;
  bool stop_ = false;
  bool frameBase_ = false;
  double frameNow_ = 0;
  std::optional<double> scenarioStart_;  // the simulator time of the first load under a scenario
  // Answers handed to a dispatcher check it on the main thread: the simulator may be gone by then.
  engine::LifeToken life_;
};

}  // namespace engine::adclients
