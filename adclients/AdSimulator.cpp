// Worker thread, settings, screen list and call record shared by the simulated ad clients.
#include "adclients/AdSimulator.h"

#include "adclients/AdNetworks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/Platform.h"
#include "engine/Settings.h"

namespace engine::adclients {

// The defaults come from the struct's own initializers, passed back in as each setting's fallback,
// so an absent key leaves that field as a fresh AdSimSettings has it. The jitter is the exception.
AdSimSettings AdSimSettings::FromSettings(const engine::Settings& s) {
  AdSimSettings out;
  // Each value is range-checked here, where it enters: a bad one is an error line and the default.
  out.fillRate = s.number("ad_fill_rate", out.fillRate, 0.0, 1.0);
  out.latencySeconds = s.number("ad_latency_seconds", out.latencySeconds, 0.0, kMaxSeconds);
  out.showSeconds = s.number("ad_show_seconds", out.showSeconds, 0.0, kMaxSeconds);
  out.seed = static_cast<uint64_t>(s.count("ad_seed", static_cast<int64_t>(out.seed), 0, int64_t{1} << 53));
  // The fallback here is 0.25, not the struct's 0. Answers configured through settings therefore
  // vary by a quarter either way, while a default-constructed AdSimSettings gives exact latencies
  // and takes no latency draw.
  out.latencyJitter = s.number("ad_latency_jitter", 0.25, 0.0, 1.0);
  out.timeoutSeconds = s.number("ad_timeout_seconds", out.timeoutSeconds, 0.0, kMaxSeconds);
  out.bannerRefreshSeconds =
      s.number("ad_banner_refresh_seconds", out.bannerRefreshSeconds, 0.0, kMaxSeconds);
  // A network without a failure list stays out of the map, which decideLoad reads as plain no
  // fill. Negative expiry ages are accepted because zero or less means the ad never expires.
  for (const char* network : {"Admob", "TopOn", "Unity"}) {
    if (auto list = s.find(std::string("ad_failures_") + network))
      out.failureKinds[network] = ParseAdFailureList(*list);
    out.expirySeconds[network] = s.number(std::string("ad_expiry_seconds_") + network,
                                          out.expirySeconds[network], -kMaxExpirySeconds, kMaxExpirySeconds);
  }
  // A setting that is present replaces the built-in placements entirely, even when it names none.
  // Only spaces are trimmed and empty parts are dropped: "video, ,rewardedVideo" gives two
  // placements.
  if (auto list = s.find("ad_unity_placements")) {
    out.unityPlacements.clear();
    std::string_view rest(*list);
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      std::string_view part = rest.substr(0, comma);
      while (!part.empty() && part.front() == ' ')
        part.remove_prefix(1);
      while (!part.empty() && part.back() == ' ')
        part.remove_suffix(1);
      if (!part.empty())
        out.unityPlacements.emplace_back(part);
      // The last part has no comma after it. Without this exit, npos + 1 would wrap to 0, nothing
      // would be removed and the loop would never end.
      if (comma == std::string_view::npos)
        break;
      rest.remove_prefix(comma + 1);
    }
  }
  return out;
}

AdSimulator& AdSimulator::instance() {
  return AdNetworks::current().simulator();
}

// This relies on settings_ being declared before rng_, since members are initialized in
// declaration order.
AdSimulator::AdSimulator() : rng_(settings_.seed) {}

AdSimulator::~AdSimulator() {
  {
    // The flag is set under the mutex so the worker cannot miss it between testing it and starting
    // to wait. The lock must be released before the join, because the worker needs it to wake up
    // and leave its loop.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable())
    worker_.join();
}

// Besides replacing the settings, this restarts the scenario's clock and the random sequence.
// Pending timers, shown ads, counters and recorded calls stay; reset drops those.
void AdSimulator::configure(const AdSimSettings& settings) {
  AdSimulator& sim = instance();
  std::lock_guard<std::mutex> lock(sim.mutex_);
  sim.settings_ = settings;
  sim.settings_.fillRate = std::clamp(settings.fillRate, 0.0, 1.0);
  sim.scenarioStart_.reset();
  sim.rng_.seed(settings.seed);
}

void AdSimulator::setFillRate(double rate) {
  AdSimulator& sim = instance();
  std::lock_guard<std::mutex> lock(sim.mutex_);
  sim.settings_.fillRate = std::clamp(rate, 0.0, 1.0);
}

AdSimSettings AdSimulator::settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

AdSimMode AdSimulator::mode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mode_;
}

void AdSimulator::setMode(AdSimMode mode) {
  // Called before the lock is taken, because reset locks the same non-recursive mutex.
  reset();
  std::lock_guard<std::mutex> lock(mutex_);
  mode_ = mode;
}

void AdSimulator::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Clearing the timers is not enough: callbacks already handed to a dispatcher compare their
  // generation with this one and do nothing when it has moved on. nextToken_ is not rewound, so a
  // token from before the reset cannot match a later ad. The end handlers of dropped ads are not
  // called.
  ++generation_;
  timers_.clear();
  open_.clear();
  calls_.clear();
  counters_.clear();
  scenarioStart_.reset();
  rng_.seed(settings_.seed);
}

// Only decides and counts; waiting out delaySeconds is left to the caller. The counters are
// updated at once, before the answer is due.
AdLoadAnswer AdSimulator::decideLoad(const std::string& network, const std::string& unitId, bool initialized,
                                     AdLoadKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdNetworkCounters& count = counters_[network];
  AdNetworkCounters ignored;
  if (kind == AdLoadKind::Request) {
    ++count.requests;
  } else {
    ++count.refreshes;
  }
  // A refresh the network reports no load for is not an answer the app hears.
  AdNetworkCounters& answers = kind == AdLoadKind::RefreshNotReported ? ignored : count;
  // A scenario's rule for this network now, over the settings.
  AdNetworkRule rule;
  if (settings_.scenario) {
    // The scenario's time starts at the first load of any network, not at configuration. If that
    // load comes at clock 12, a phase with after_seconds 300 begins at clock 312.
    if (!scenarioStart_)
      scenarioStart_ = nowLocked();
    rule = settings_.scenario->ruleAt(network, nowLocked() - *scenarioStart_);
  }
  // A fill rate of exactly 0 or 1 needs no draw, so moving a rate to or from these ends shifts
  // which random numbers later decisions receive.
  const double fillRate = rule.fill.value_or(settings_.fillRate);
  AdLoadAnswer answer;
  answer.delaySeconds = rule.latencySeconds.value_or(settings_.latencySeconds);
  // A missing initialization takes precedence over an empty unit id. This path returns before any
  // draw, so such loads leave the random sequence untouched and their delay has no jitter.
  if (!initialized || unitId.empty()) {
    answer.failure = initialized ? AdFailure::InvalidUnitId : AdFailure::NotInitialized;
    ++answers.failures;
    return answer;
  }
  // Draws in a fixed order (fill, failure kind, latency) so a seed gives one sequence of events.
  if (fillRate >= 1.0)
    answer.filled = true;
  else if (fillRate > 0.0)
    answer.filled = drawUnitLocked() < fillRate;
  if (!answer.filled) {
    auto it = settings_.failureKinds.find(network);
    // A failure list from the scenario replaces the one from the settings, even if it is empty;
    // the answer then keeps its initial NoFill.
    const std::vector<AdFailure>* listed = rule.failures                        ? &*rule.failures
                                           : it != settings_.failureKinds.end() ? &it->second
                                                                                : nullptr;
    if (listed && !listed->empty()) {
      const auto& kinds = *listed;
      size_t pick = 0;
      // A single kind takes no draw. With three kinds, a draw of 0.7 gives 2.1 and so index 2; the
      // min keeps the index in range should a draw round up to 1.0.
      if (kinds.size() > 1)
        pick = std::min(kinds.size() - 1,
                        static_cast<size_t>(drawUnitLocked() * static_cast<double>(kinds.size())));
      answer.failure = kinds[pick];
    }
  }
  // Maps a draw from 0..1 onto a factor of 1 minus to 1 plus the jitter. With latency 0.4 and
  // jitter 0.25, a draw of 0 gives 0.3 s, 0.5 gives 0.4 s and 0.9 gives 0.48 s.
  if (settings_.latencyJitter > 0)
    answer.delaySeconds *= 1.0 + settings_.latencyJitter * (2.0 * drawUnitLocked() - 1.0);
  // Applied after the jitter, so a time-out arrives at exactly timeoutSeconds, yet the latency
  // draw has been taken and the sequence does not depend on the failure kind.
  if (!answer.filled && answer.failure == AdFailure::Timeout)
    answer.delaySeconds = settings_.timeoutSeconds;
  answer.filled ? ++answers.fills : ++answers.failures;
  if (kind != AdLoadKind::Request && !answer.filled)
    ++count.refreshFailures;
  return answer;
}

int AdSimulator::drawIndex(int count) {
  // Shares the generator with decideLoad, so each draw made here also shifts the outcome of later
  // loads.
  if (count <= 1)
    return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return std::uniform_int_distribution<int>(0, count - 1)(rng_);
}

double AdSimulator::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nowLocked();
}

double AdSimulator::expirySeconds(const std::string& network) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = settings_.expirySeconds.find(network);
  // An unknown network gets 0, which means its ads never expire.
  return it == settings_.expirySeconds.end() ? 0.0 : it->second;
}

void AdSimulator::countClick(const std::string& network, bool reported) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counters_[network].clicks;
  if (!reported)
    ++counters_[network].silentClicks;
}

// The failure itself must already be counted by decideLoad. reportedFailures subtracts the silent
// ones in unsigned arithmetic and would wrap if they outnumbered the failures: 5 failures, 2 of
// them silent, plus 1 other report give 4.
void AdSimulator::countSilentFailure(const std::string& network) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counters_[network].silentFailures;
}

void AdSimulator::countFailureReports(const std::string& network, uint64_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  counters_[network].failureReports += n;
}

void AdSimulator::countBannerShow(const std::string& network, bool asImpression) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++(asImpression ? counters_[network].impressions : counters_[network].bannerShows);
}

AdNetworkCounters AdSimulator::counters(const std::string& network) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looked up with find so that asking about a network does not create an entry for it.
  auto it = counters_.find(network);
  return it == counters_.end() ? AdNetworkCounters{} : it->second;
}

double AdSimulator::steadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void AdSimulator::ensureWorker() {
  // The caller holds the mutex. The thread starts on first need and stays joinable until the
  // destructor joins it, so there is at most one.
  if (!worker_.joinable())
    worker_ = std::thread([this] { workerLoop(); });
}

// When this answers false, `fn` has not run and will not, so the caller must handle that case.
// Even a zero or negative delay goes through the dispatcher rather than running inline.
bool AdSimulator::after(double seconds, std::function<void()> fn) {
  if (!engine::Platform::installed())
    return false;
  engine::Dispatcher* d = &engine::Platform::get().dispatcher();
  std::lock_guard<std::mutex> lock(mutex_);
  if (mode_ != AdSimMode::Threaded)
    return false;
  // The multimap keeps timers with equal due times in the order they were added. On the frame
  // clock no thread is woken; the next setFrameTime picks the timer up.
  timers_.emplace(nowLocked() + std::max(0.0, seconds), Timer{generation_, d, std::move(fn)});
  if (!frameBase_) {
    ensureWorker();
    wake_.notify_all();
  }
  return true;
}

void AdSimulator::setFrameTime(double seconds) {
  std::vector<Timer> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frameBase_ = true;
    frameNow_ = seconds;
    // Due timers are moved out under the lock and posted, earliest first, once it is released.
    postDueLocked(due);
  }
  for (Timer& t : due)
    t.dispatcher->post([this, alive = life_.watch(), gen = t.generation, fn = std::move(t.fn)] {
      // Must come before the lock: mutex_ belongs to the simulator and may no longer exist.
      if (!alive.alive())
        return;
      {
        std::lock_guard<std::mutex> inner(mutex_);
        if (gen != generation_)
          return;
      }
      // Runs with the mutex released, since the callback may call back into methods that lock it,
      // as the ones from openAd and showFullScreen do.
      fn();
    });
}

void AdSimulator::useRealTime() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!frameBase_)
    return;
  // Re-base what is pending so it keeps its remaining delay.
  std::multimap<double, Timer> rebased;
  // With the frame clock at 10, steady time at 1000 and a timer due at 12, the shift is 990 and
  // the new due time 1002, still 2 seconds away.
  const double shift = steadyNow() - frameNow_;
  for (auto& [due, t] : timers_)
    rebased.emplace(due + shift, std::move(t));
  timers_ = std::move(rebased);
  // End times move by the same shift to stay in step with their timers. Negative ones mark ads
  // without an end and must stay negative.
  for (auto& [token, open] : open_)
    if (open.endsAt >= 0)
      open.endsAt += shift;
  frameBase_ = false;
  if (!timers_.empty())
    ensureWorker();
  // On the frame clock the worker waits without a time limit, so it has to be woken to see the
  // change.
  wake_.notify_all();
}

// Only collects the due timers; the caller, which holds the mutex, posts them. The map is sorted
// by due time, so the loop can stop at the first one still in the future.
void AdSimulator::postDueLocked(std::vector<Timer>& out) {
  const double now = nowLocked();
  while (!timers_.empty() && timers_.begin()->first <= now) {
    Timer t = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    if (t.generation == generation_)
      out.push_back(std::move(t));
  }
}

void AdSimulator::workerLoop() {
  // The lock is held except while waiting. Each wake-up starts the loop over and re-reads the
  // state, so spurious wake-ups, a newly added earlier timer, a reset or a clock change need no
  // special handling.
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (timers_.empty() || frameBase_) {
      wake_.wait(lock);
      continue;
    }
    double due = timers_.begin()->first;
    double now = steadyNow();
    if (due > now) {
      // At most a minute per wait: a due time however far (or not finite) never overflows the
      // clock's arithmetic into a wait that returns at once and spins with the lock taken.
      const double wait = std::isfinite(due - now) ? std::min(due - now, 60.0) : 60.0;
      wake_.wait_for(lock, std::chrono::duration<double>(wait));
      continue;
    }
    Timer t = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    if (t.generation != generation_)
      continue;
    // Posted callbacks re-check the generation on the main thread, so a reset in between wins.
    t.dispatcher->post([this, alive = life_.watch(), gen = t.generation, fn = std::move(t.fn)] {
      if (!alive.alive())
        return;
      {
        std::lock_guard<std::mutex> inner(mutex_);
        if (gen != generation_)
          return;
      }
      fn();
    });
  }
}

uint64_t AdSimulator::openAd(ShownAd ad, double seconds, std::function<void(bool)> onEnd) {
  uint64_t token;
  bool timed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    token = nextToken_++;
    ad.token = token;
    // In Manual mode no timer is set even when a duration is given; the ad stays until it is ended
    // or removed explicitly.
    timed = seconds >= 0 && mode_ == AdSimMode::Threaded;
    if (ad.type != "Banner")
      ++counters_[ad.network].opened;
    open_[token] = Open{ad, seconds >= 0 ? nowLocked() + seconds : -1.0, std::move(onEnd), {}};
  }
  // Called after the lock is released, because `after` takes it again. The timer is not cancelled
  // if the ad goes away sooner; endAd then finds no such token and does nothing.
  if (timed)
    after(seconds, [this, token] { endAd(token, false); });
  return token;
}

void AdSimulator::showFullScreen(ShownAd ad, std::function<void()> onOpen, std::function<void(bool)> onEnd,
                                 std::function<void()> onPress) {
  const double seconds = settings().showSeconds;
  // The ad goes on screen when it opens, so its end is always scheduled after the opening.
  auto open = [this, ad, seconds, onOpen, onEnd, onPress] {
    // The ad is on the list with its press handler in place before onOpen hears of it.
    setPressHandler(openAd(ad, seconds, onEnd), onPress);
    if (onOpen)
      onOpen();
  };
  // `after` receives a copy of the closure, so the arguments are still intact for the fallback
  // below. That path, taken in Manual mode or without a platform, lists the ad with no end time
  // and does not call onOpen.
  if (mode() == AdSimMode::Threaded && after(0.0, open))
    return;
  setPressHandler(openAd(std::move(ad), -1, std::move(onEnd)), std::move(onPress));
}

void AdSimulator::setPressHandler(uint64_t token, std::function<void()> onPress) {
  std::lock_guard<std::mutex> lock(mutex_);
  // If the ad has already left the screen, the handler is silently dropped.
  if (auto it = open_.find(token); it != open_.end())
    it->second.onPress = std::move(onPress);
}

bool AdSimulator::press(uint64_t token) {
  std::function<void()> onPress;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(token);
    if (it == open_.end() || !it->second.onPress)
      return false;
    onPress = it->second.onPress;  // a copy: the handler may take the ad off the screen
  }
  onPress();
  return true;
}

void AdSimulator::removeAd(uint64_t token) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(token);
}

bool AdSimulator::endAd(uint64_t token, bool closedByUser) {
  std::function<void(bool)> onEnd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(token);
    if (it == open_.end())
      return false;
    // The handler is taken out and the ad erased before the call, so however often an ad is ended,
    // onEnd runs at most once. It runs unlocked and may therefore open another ad.
    onEnd = std::move(it->second.onEnd);
    open_.erase(it);
  }
  if (onEnd)
    onEnd(closedByUser);
  return true;
}

bool AdSimulator::closeShown(uint64_t token) {
  return endAd(token, true);
}

bool AdSimulator::finishShown(uint64_t token) {
  return endAd(token, false);
}

std::vector<ShownAd> AdSimulator::showing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ShownAd> out;
  double now = nowLocked();
  // Tokens only grow, so the map's order is the order of opening.
  for (const auto& [token, open] : open_) {
    ShownAd ad = open.ad;
    // An ad ending at 105 shows 2 seconds left at 103. One past its time whose end has not yet run
    // shows 0, never a negative value that would read as staying until removed.
    ad.secondsLeft = open.endsAt < 0 ? -1.0 : std::max(0.0, open.endsAt - now);
    out.push_back(std::move(ad));
  }
  return out;
}

void AdSimulator::record(AdCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bounded: a long session keeps only the latest calls (the counters keep the totals).
  while (!calls_.empty() && calls_.size() >= std::max<size_t>(1, settings_.callRecordLimit))
    calls_.pop_front();
  calls_.push_back(std::move(call));
}

std::vector<AdCall> AdSimulator::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {calls_.begin(), calls_.end()};
}

std::vector<AdCall> AdSimulator::calls(const std::string& network, const std::string& operation) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<AdCall> out;
  // An empty operation matches everything, but the network must match exactly.
  for (const AdCall& c : calls_)
    if (c.network == network && (operation.empty() || c.operation == operation))
      out.push_back(c);
  return out;
}

}  // namespace engine::adclients
