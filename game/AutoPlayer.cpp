// The built-in player's per-frame decisions.
#include "game/AutoPlayer.h"

#include <iterator>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"
#include "engine/World.h"
#include "game/BoardFrame.h"
#include "game/BoardPrefab.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"

namespace game {

// Plays boards by queuing pointer input, at most one press or release per call of beforeFrame.
// That method picks the step from the active scene: menu presses, or startBoard when a new
// GameManager appears and then playBoard. startBoard fetches the solver's plan and resets the
// per-board counters; playBoard works through it shot by shot, using pressesLeft_ for the turns
// still owed and fired_ while a shot is under way. A failure or a refusal from onWin makes every
// later call return at once.
AutoPlayer::AutoPlayer(engine::World& world) : world_(world) {}

void AutoPlayer::press(engine::Vec3 screen) {
  world_.input().pushPointerDown({screen.x, screen.y});
  lastPress_ = screen;
  // The release goes out on the next beforeFrame call, so the world can step once with the pointer
  // down.
  releasePending_ = true;
}

bool AutoPlayer::pressButton(const std::string& name) {
  engine::GameObject* o = world_.Find(name);
  auto* b = o ? o->GetComponent<engine::UIButton>() : nullptr;
  if (!b || !b->interactable)
    return false;
  // The rect is in fractions of the screen: x 0.4 and w 0.2 on a 1000 pixel width press at 500.
  press({(b->rect.x + b->rect.w * 0.5f) * static_cast<float>(world_.screenWidth()),
         (b->rect.y + b->rect.h * 0.5f) * static_cast<float>(world_.screenHeight()), 0});
  return true;
}

void AutoPlayer::fail(const std::string& why) {
  failed_ = true;
  error_ = why;
}

void AutoPlayer::beforeFrame() {
  if (stopped())
    return;
  // Counted before the release branch returns, so frames spent on a release also use up the
  // board's frame limit.
  if (plan_ && current_ && current_.get() == GameManager::instance.get())
    ++frames_;
  if (releasePending_) {
    world_.input().pushPointerUp({lastPress_.x, lastPress_.y});
    releasePending_ = false;
    return;
  }
  if (world_.activeScene() == kSceneMenu) {
    current_.reset();
    // The one-time sharing question takes every press until answered: the autoplay declines
    // (nothing is shared on its behalf), then starts.
    engine::GameObject* consent = world_.Find(names::kConsentPanel);
    // Calls that only send a release never get here, so they are not counted. The first press
    // comes on the third counted call, and startBoard sets the count back to zero.
    if (++waitFrames_ > 2)
      pressButton(consent && consent->activeInHierarchy() ? names::kConsentNoButton : names::kStartButton);
    if (waitFrames_ > 600)
      fail("the menu's start button does not start a board");
    return;
  }
  GameManager* gm = GameManager::instance.get();
  if (world_.activeScene() != kSceneGame || !gm || !gm->board())
    return;
  // A different GameManager means a board has just begun, even when it is the same file again.
  if (current_.get() != gm)
    startBoard(*gm);
  if (plan_ == nullptr)
    return;
  if (frames_ > maxFramesPerBoard) {
    fail("board " + board_.file + " not won within " + std::to_string(maxFramesPerBoard) + " frames");
    return;
  }
  playBoard(*gm);
}

void AutoPlayer::startBoard(GameManager& gm) {
  current_ = gm.handle<GameManager>();
  waitFrames_ = 0;
  auto* frame = gm.board()->GetComponent<BoardFrame>();
  if (!frame) {
    fail("the board object carries no board data");
    return;
  }
  board_ = frame->board;
  auto it = plans_.find(board_.file);
  if (it == plans_.end()) {
    Solver::Options options;
    if (world_.time().deltaTime > 0)
      options.frameTime = world_.time().deltaTime;
    // Each board file is solved once and replays reuse the result. Adding to a std::map does not
    // move its entries, so plan_ stays valid as plans_ grows.
    it = plans_.emplace(board_.file, Solver::Solve(board_, options)).first;
  }
  plan_ = &it->second;
  if (onBoardStart)
    onBoardStart(board_);
  if (!plan_->solved) {
    fail(plan_->error);
    return;
  }
  shot_ = 0;
  fired_ = false;
  shots_ = 0;
  frames_ = 0;
  reported_ = false;
  // Mirrors the shot does not mention stay at zero and are never pressed for it.
  pressesLeft_.assign(board_.mirrors.size(), 0);
  if (!plan_->solution.shots.empty())
    for (const Turn& t : plan_->solution.shots[0].turns)
      pressesLeft_[static_cast<size_t>(t.mirror)] = t.quarterTurns;
}

void AutoPlayer::playBoard(GameManager& gm) {
  if (gm.AllClearedUI && gm.AllClearedUI->activeInHierarchy()) {
    pressButton(names::kPlayOnButton);  // every board cleared: play goes on at the first
    return;
  }
  if (gm.GameWinUI && gm.GameWinUI->activeInHierarchy()) {
    // The panel can stay up for several frames while the button is pressed, and reported_ keeps
    // the win from being counted twice.
    if (!reported_) {
      reported_ = true;
      ++wins_;
      Win win{gm.CurrentLevel + 1LL, board_.file, shots_, frames_};
      if (onWin && !onWin(win)) {
        stopped_ = true;
        return;
      }
    }
    pressButton(names::kNextButton);
    return;
  }
  const auto& shots = plan_->solution.shots;
  if (shot_ >= shots.size())
    return;  // every enemy is down: the win panel follows a second later
  engine::Transform& root = gm.board()->transform();
  if (fired_) {
    // A shot counts as done only when fewer enemies are active than before it: with 3 recorded,
    // the plan moves on at 2. Until then nothing more is pressed, and a shot that fells nobody
    // runs into the frame limit.
    if (world_.CountActiveWithTag(kTagEnemy) < aliveBeforeShot_) {
      fired_ = false;
      if (++shot_ < shots.size())
        for (const Turn& t : shots[shot_].turns)
          pressesLeft_[static_cast<size_t>(t.mirror)] = t.quarterTurns;
    }
    return;
  }
  // Turn the mirrors one press at a time, each after the previous turn has landed.
  for (size_t m = 0; m < pressesLeft_.size(); ++m) {
    // One turning plate holds back every press, including the shoot button further down.
    engine::Transform* mirror = root.Find(BoardPrefab::MirrorName(static_cast<int>(m)));
    engine::GameObject* plate = mirror ? BoardPrefab::Plate(mirror->gameObject()) : nullptr;
    if (plate && engine::Tween::IsRotating(*plate))
      return;
  }
  for (size_t m = 0; m < pressesLeft_.size(); ++m) {
    if (pressesLeft_[m] == 0)
      continue;
    engine::Transform* mirror = root.Find(BoardPrefab::MirrorName(static_cast<int>(m)));
    engine::GameObject* camObject = world_.FindWithTag(kTagMainCamera);
    engine::Camera* cam = camObject ? camObject->GetComponent<engine::Camera>() : nullptr;
    if (!mirror || !cam) {
      fail("board " + board_.file + ": no mirror " + std::to_string(m) + " or no main camera");
      return;
    }
    // Presses land where a person's would: on the drawn mirror or anywhere else on its cell.
    static constexpr float kSpots[][2] = {
        {0, 0}, {-0.4f, 0.4f}, {0.35f, -0.3f}, {0.1f, 0.42f}, {-0.42f, -0.1f}};
    const auto& spot = kSpots[mirrorPresses_++ % std::size(kSpots)];
    press(cam->WorldToScreenPoint(BoardPrefab::CellPoint(mirror->gameObject(), spot[0], spot[1])));
    // Only one press is queued per call, so a mirror owed 2 quarter turns gets its second press
    // after the first turn has ended.
    --pressesLeft_[m];
    return;
  }
  // Every turn has landed: wait for the shoot button, then press it.
  if (gm.ShootBtn && gm.ShootBtn->activeInHierarchy()) {
    // Taken before the press, so the count still includes the enemies this shot will fell.
    aliveBeforeShot_ = world_.CountActiveWithTag(kTagEnemy);
    if (pressButton(names::kShootButton)) {
      fired_ = true;
      ++shots_;
    }
  }
}

}  // namespace game
