// Simulated Unity Ads client: initialisation with a game id, then a placement is prepared when the
// app loads it; a prepared placement is announced to every listener through the ready callback.
// A placement that gets no fill is simply not ready (the readiness query answers false, as the
// real network does) and the next load of it is taken only after a growing back-off (2 s, 4 s,
// 8 s ... at most 60 s). A prepared placement expires after the network's age and is then not
// ready until it is loaded again; a shown one has to be loaded again too. Readiness and show by
// placement id, and the banner with its load and show options. The error callback, with no
// placement id, is for client-wide failures only (a load before initialisation) and reaches
// every listener.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine::adclients {

struct AdLoadAnswer;

enum class UnityShowResult { Failed = 0, Skipped = 1, Finished = 2 };
enum class UnityBannerPosition { TopCenter, BottomCenter };

class UnityAdsListener {
 public:
  virtual ~UnityAdsListener() = default;
  virtual void OnUnityAdsReady(const std::string& placementId) = 0;
  virtual void OnUnityAdsDidError(const std::string& message) = 0;
  virtual void OnUnityAdsDidStart(const std::string& placementId) = 0;
  virtual void OnUnityAdsDidFinish(const std::string& placementId, UnityShowResult showResult) = 0;
};

// Callbacks of a banner load.
struct UnityBannerLoadOptions {
  std::function<void()> loadCallback;
  std::function<void(const std::string& message)> errorCallback;
};

// Callbacks of a shown banner.
struct UnityBannerOptions {
  std::function<void()> showCallback;
  std::function<void()> hideCallback;
  std::function<void()> clickCallback;
};

class UnityAdsClient {
 public:
  // The client of the networks in force (AdNetworks::current()).
  static UnityAdsClient& instance();

  // Starts the client.
  void Initialize(const std::string& gameId, bool testMode);
  // Prepares the placement anew (what it had ready is dropped). Answers whether a preparation was
  // started: false while one is outstanding or backing off after a no-fill, and before
  // initialisation (then every listener hears a client-wide error).
  bool Load(const std::string& placementId);
  // True while a preparation of the placement is outstanding or its back-off runs.
  bool IsBusy(const std::string& placementId) const;
  // Adds a listener; every listener hears every placement.
  void AddListener(UnityAdsListener* listener);
  // Removes a listener (an object going away must not be called any more).
  void RemoveListener(UnityAdsListener* listener);
  // True when the placement has an ad prepared (and it has not expired).
  bool IsReady(const std::string& placementId);
  // Shows a ready placement (start, then finish with a result); a placement that is not ready
  // finishes at once with Failed.
  void Show(const std::string& placementId);

  // Banner.
  void SetBannerPosition(UnityBannerPosition position);
  void LoadBanner(const std::string& placementId, const UnityBannerLoadOptions& options);
  void ShowBanner(const std::string& placementId, const UnityBannerOptions& options);
  // Hides the banner, destroying it when asked.
  void HideBanner(bool destroy);

  bool initialized() const { return initialized_; }
  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }
  UnityBannerPosition bannerPosition() const { return bannerPosition_; }
  size_t listenerCount() const { return listeners_.size(); }

  // Test delivery (also the threaded answers).
  // Marks the placement prepared and calls every listener's ready callback.
  void deliverReady(const std::string& placementId);
  // Calls every listener's error callback.
  void deliverError(const std::string& message);
  void deliverStart(const std::string& placementId);
  // The placement is no longer prepared after a finish.
  void deliverFinish(const std::string& placementId, UnityShowResult result);
  void deliverBannerLoaded();
  void deliverBannerError(const std::string& message);
  void deliverBannerShown();
  void deliverBannerHidden();

  // The back-off after a placement's preparation failed `failures` times in a row: 2 s, 4 s,
  // 8 s ... at most 60 s.
  static double retryDelay(int failures);
  // Failed preparations in a row of a placement (0 after a fill).
  int failuresInARow(const std::string& placementId) const;

  void reset();

 private:
  friend class AdNetworks;  // the one owner
  UnityAdsClient() = default;
  std::vector<UnityAdsListener*> listeners_;
  std::map<std::string, double> ready_;  // prepared placement to the simulator time it was prepared
  std::set<std::string> preparing_;
  std::map<std::string, double> backoffUntil_;  // simulator time before which a load is not taken
  std::map<std::string, int> failures_;
  uint64_t epoch_ = 0;  // bumped by reset: pending preparations of before are void
  void answerPreparation(const std::string& placementId, const AdLoadAnswer& answer);
  bool initialized_ = false;
  std::string gameId_;
  bool testMode_ = false;
  UnityBannerPosition bannerPosition_ = UnityBannerPosition::BottomCenter;
  UnityBannerLoadOptions bannerLoad_;
  UnityBannerOptions bannerShow_;
  std::string bannerId_;
  bool bannerReady_ = false;
  uint64_t bannerToken_ = 0;
};

}  // namespace engine::adclients
