// Simulated Unity Ads client: initialisation with a game id, after which it prepares by itself every
// placement of the game's dashboard (and every placement it was asked about), announcing each to
// every listener through the ready callback; after a show it prepares the placement again, and
// after a failure it retries with a growing delay (2 s, 4 s, 8 s ... at most 60 s). A prepared
// placement expires after the network's age and is prepared anew. Readiness and show by placement
// id, and the banner with its load and show options. Errors reach every listener with no
// placement id.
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

  // Starts the client; it then prepares the placements it knows of (see preparePlacement).
  void Initialize(const std::string& gameId, bool testMode);
  // Adds a listener; every listener hears every placement.
  void AddListener(UnityAdsListener* listener);
  // Removes a listener (an object going away must not be called any more).
  void RemoveListener(UnityAdsListener* listener);
  // True when the placement has an ad prepared (and it has not expired). Asking about an unknown
  // placement adds it to the placements the client prepares.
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
  // The placement is no longer prepared after a finish; the client prepares it again by itself.
  void deliverFinish(const std::string& placementId, UnityShowResult result);
  void deliverBannerLoaded();
  void deliverBannerError(const std::string& message);
  void deliverBannerShown();
  void deliverBannerHidden();

  // Starts preparing a placement (Threaded mode: ready or error after the latency); one
  // preparation per placement at a time.
  void preparePlacement(const std::string& placementId);
  // The delay before the next retry of a placement whose preparation failed `failures` times in a
  // row: 2 s, 4 s, 8 s ... at most 60 s.
  static double retryDelay(int failures);
  // Failed preparations in a row of a placement (0 after a fill).
  int failuresInARow(const std::string& placementId) const;

  void reset();

 private:
  friend class AdNetworks;  // the one owner
  UnityAdsClient() = default;
  std::vector<UnityAdsListener*> listeners_;
  std::set<std::string> known_;
  std::map<std::string, double> ready_;  // prepared placement to the simulator time it was prepared
  std::set<std::string> preparing_;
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
