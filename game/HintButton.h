// The level's Hint button: shows the rewarded video of "gethint_rv" through the SDK's placement
// operations, and once the video's reward arrives asks the solver for the next press from the
// mirrors as they stand and the enemies still up, then marks that mirror with a pulsing outline
// (HintMarker). Without a loaded video the button says so and asks the placement to load; a
// video closed before its reward gives no hint. The button is not offered under the win panel
// (nor once the win is on its way) or while its video plays; while the shoot button is up it says
// "Shoot now!" without a video. The solver runs on a worker thread (a large board can take longer
// than a frame); its answer comes back through the world's dispatcher to a handle of this button,
// so an answer for a button that is gone is dropped. A button that goes (its board left) tells
// the search to stop, which it does at its next step, so leaving never waits for a search.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "game/GridBeam.h"
#include "sdk/advertisement/AdvertListener.h"

namespace engine {
class UIText;
}

namespace game {

class HintMarker;

class HintButton : public engine::Component, public Kemb::AdvertListener {
 public:
  static constexpr const char* kPlacement = "gethint_rv";
  static constexpr float kMessageSeconds = 2.5f;  // a "no hint" message stays this long

  enum class State {
    Ready,     // nothing asked yet, or the last hint was shown
    Loading,   // no video was loaded: the placement was asked to load one
    Watching,  // the video is up
    Solving,   // rewarded: the solver runs
    Hinted,    // a mirror is marked (until it is pressed, then Ready again)
    NoHint,    // the video was closed before its reward, or the solver found no press (for
               // kMessageSeconds, then Ready again)
  };

  engine::Handle<engine::UIText> label;
  engine::Handle<HintMarker> marker;

  HintButton() = default;
  ~HintButton() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The button: shows the video if one is loaded, else says so and asks for one; with the shoot
  // button up, says to shoot; refused while not offered.
  void Press();
  // True when a press would do something: no win under way or shown, no hint video up and no
  // search running.
  bool offered() const;
  State state() const { return state_; }
  // The mirror marked by the last hint, or none.
  std::optional<int> hintedMirror() const { return hinted_; }

  // What the board looks like now: mirror facings as they stand (a turn in progress counts as
  // done), enemies still tagged "Enemy". None when no board is built.
  std::optional<BoardState> CurrentState() const;

  void onAdLoaded(int32_t type, const std::string& position) override;
  void onAdShowed(int32_t type, const std::string& position) override;
  void onAdClicked(int32_t type, const std::string& position) override;
  void onAdRewarded(int32_t type, const std::string& position) override;
  void onAdError(int32_t type, const std::string& position, const std::optional<std::string>& error) override;
  void onAdFinished(int32_t type, const std::string& position) override;

 private:
  void SetLabel(const std::string& id);
  void StartSolve();
  void ShowHint(uint64_t request, std::optional<int> mirror, bool aimed);

  State state_ = State::Ready;
  bool rewarded_ = false;
  bool solvePending_ = false;
  float messageSeconds_ = 0;
  uint64_t request_ = 0;
  std::optional<int> hinted_;
  void StopWorker();

  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> cancel_;  // the running search's stop flag
};

}  // namespace game
