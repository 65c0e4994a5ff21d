// Shared machinery of the simulated ad-network clients: fill and latency settings, a worker thread
// that answers loads and ends shown ads after their time (handing every callback to the main-thread
// dispatcher), the list of ads currently on screen for the window, a record of client calls, and
// a manual test mode in which nothing happens by itself and tests deliver callbacks when they choose.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class Dispatcher;
class Settings;
}  // namespace engine

namespace engine::adclients {

// How the simulated networks behave.
struct AdSimSettings {
  double fillRate = 0.9;        // share of loads answered with an ad (0..1)
  double latencySeconds = 0.4;  // time from a load (or a show) to its answer
  double showSeconds = 5.0;     // how long a shown interstitial or rewarded ad stays up
  uint64_t seed = 1;            // seed of the fill decisions

  // Reads "ad_fill_rate", "ad_latency_seconds", "ad_show_seconds" and "ad_seed" where present.
  static AdSimSettings FromSettings(const engine::Settings& settings);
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
  // The process-wide simulator shared by the three clients.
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

  // Draws one fill decision from the seeded generator.
  bool decideFill();

  // Runs `fn` on the main thread after `seconds` (Threaded mode: the worker posts it to the
  // dispatcher); does nothing in Manual mode. Answers whether it was scheduled.
  bool after(double seconds, std::function<void()> fn);

  // Puts an ad on screen. `onEnd(closedByUser)` runs on the main thread when its time is up
  // (Threaded mode, `seconds` >= 0) or when closeShown ends it. Answers the ad's token.
  uint64_t openAd(ShownAd ad, double seconds, std::function<void(bool closedByUser)> onEnd);
  // Shows a full-screen ad: in Threaded mode it opens on the main thread (`onOpen`) and then
  // stays up for the show time; in Manual mode it is only put on the list (tests deliver the rest).
  void showFullScreen(ShownAd ad, std::function<void()> onOpen, std::function<void(bool closedByUser)> onEnd);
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
  // The calls made since the last reset, in order.
  std::vector<AdCall> calls() const;
  // The calls of one network whose operation is `operation` (all operations when empty).
  std::vector<AdCall> calls(const std::string& network, const std::string& operation = "") const;

  ~AdSimulator();

 private:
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
  };
  void workerLoop();
  void ensureWorker();
  static double steadyNow();
  double nowLocked() const { return frameBase_ ? frameNow_ : steadyNow(); }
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
  std::vector<AdCall> calls_;
  std::thread worker_;
  bool stop_ = false;
  bool frameBase_ = false;
  double frameNow_ = 0;
};

}  // namespace engine::adclients
