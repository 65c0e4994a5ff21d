// Hint flow: video, reward, solver on a worker, marked mirror.
#include "game/HintButton.h"

#include "engine/Dispatcher.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/BoardFrame.h"
#include "game/BoardPrefab.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/HintMarker.h"
#include "game/Solver.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBManager.h"

namespace game {

void HintButton::Start() {
  SetLabel("hint");
}

HintButton::~HintButton() {
  StopWorker();
}

void HintButton::OnDestroy() {
  StopWorker();
}

void HintButton::StopWorker() {
  if (cancel_)
    cancel_->store(true);  // the search stops at its next step
  if (worker_.joinable())
    worker_.join();
  cancel_.reset();
}

bool HintButton::offered() const {
  if (state_ == State::Watching || state_ == State::Solving)
    return false;
  const GameManager* gm = GameManager::instance.get();
  return !(gm && &gm->world() == &world() && gm->GameEnd);
}

void HintButton::SetLabel(const std::string& id) {
  if (engine::UIText* t = label.get())
    t->text = Kemb::KEMBLocalization::getString(id);
}

void HintButton::Press() {
  if (!offered())
    return;
  if (const GameManager* gm = GameManager::instance.get(); gm && gm->ShootBtn && gm->ShootBtn->activeSelf()) {
    // The line rests on an enemy already: no video needed to say so.
    state_ = State::NoHint;
    messageSeconds_ = 0;
    SetLabel("hintaimed");
    return;
  }
  if (!Kemb::KEMBManager::isLoadAdvertment(kPlacement)) {
    state_ = State::Loading;
    SetLabel("hintnovideo");
    Kemb::KEMBManager::loadAdvertment(kPlacement, &gameObject(), this);
    return;
  }
  rewarded_ = false;
  if (Kemb::KEMBManager::showAdvertment(kPlacement, &gameObject(), this)) {
    state_ = State::Watching;
    SetLabel("hintwatching");
  } else {
    state_ = State::Loading;
    SetLabel("hintnovideo");
    Kemb::KEMBManager::loadAdvertment(kPlacement, &gameObject(), this);
  }
}

void HintButton::onAdLoaded(int32_t, const std::string& position) {
  if (position == kPlacement && state_ == State::Loading) {
    state_ = State::Ready;
    SetLabel("hint");
  }
}

void HintButton::onAdShowed(int32_t, const std::string&) {}
void HintButton::onAdClicked(int32_t, const std::string&) {}
void HintButton::onAdError(int32_t, const std::string&, const std::optional<std::string>&) {}

void HintButton::onAdRewarded(int32_t, const std::string& position) {
  // Only the video this button showed earns a hint.
  if (position != kPlacement || state_ != State::Watching)
    return;
  rewarded_ = true;
  state_ = State::Solving;
  SetLabel("hintthinking");
  solvePending_ = true;  // started in Update, once no mirror is mid-turn
}

void HintButton::onAdFinished(int32_t, const std::string& position) {
  if (position != kPlacement || state_ != State::Watching)
    return;
  // Closed before the reward: no hint.
  state_ = State::NoHint;
  messageSeconds_ = 0;
  SetLabel("hintnone");
}

std::optional<BoardState> HintButton::CurrentState() const {
  GameManager* gm = GameManager::instance.get();
  engine::GameObject* boardObject = gm ? gm->board() : nullptr;
  const BoardFrame* frame = boardObject ? boardObject->GetComponent<BoardFrame>() : nullptr;
  if (!frame)
    return std::nullopt;
  const Board& board = frame->board;
  BoardState s = BoardState::Initial(board);
  for (size_t m = 0; m < board.mirrors.size(); ++m) {
    engine::Transform* t = boardObject->transform().Find(BoardPrefab::MirrorName(static_cast<int>(m)));
    const engine::GameObject* plate = t ? BoardPrefab::Plate(t->gameObject()) : nullptr;
    if (!plate)
      return std::nullopt;
    // The face's normal points into one of the four quarters: NE, SE, SW, NW.
    const engine::Vec3 n = plate->transform().forward();
    s.facing[m] = static_cast<uint8_t>(n.x >= 0 ? (n.z >= 0 ? Facing::NE : Facing::SE)
                                                : (n.z >= 0 ? Facing::NW : Facing::SW));
  }
  for (size_t e = 0; e < board.enemies.size(); ++e) {
    engine::Transform* t = boardObject->transform().Find(BoardPrefab::EnemyName(static_cast<int>(e)));
    s.alive[e] = t && t->gameObject().CompareTag(kTagEnemy);
  }
  return s;
}

void HintButton::Update() {
  if (auto* button = gameObject().GetComponent<engine::UIButton>())
    button->interactable = offered();
  // A taken hint (its mirror pressed) and a message of no hint give the button back.
  if (state_ == State::Hinted) {
    const HintMarker* m = marker.get();
    if (!m || m->marked() < 0) {
      state_ = State::Ready;
      SetLabel("hint");
    }
  } else if (state_ == State::NoHint) {
    messageSeconds_ += world().time().deltaTime;
    if (messageSeconds_ >= kMessageSeconds) {
      state_ = State::Ready;
      SetLabel("hint");
    }
  }
  if (!solvePending_)
    return;
  GameManager* gm = GameManager::instance.get();
  engine::GameObject* boardObject = gm ? gm->board() : nullptr;
  if (boardObject) {
    for (engine::Transform* child : boardObject->transform().children())
      if (const engine::GameObject* plate = BoardPrefab::Plate(child->gameObject()))
        if (engine::Tween::IsRotating(*plate))
          return;  // the orientations settle first
  }
  solvePending_ = false;
  StartSolve();
}

void HintButton::StartSolve() {
  GameManager* gm = GameManager::instance.get();
  const BoardFrame* frame = gm && gm->board() ? gm->board()->GetComponent<BoardFrame>() : nullptr;
  const std::optional<BoardState> state = CurrentState();
  if (!frame || !state) {
    state_ = State::NoHint;
    messageSeconds_ = 0;
    SetLabel("hintnoway");
    return;
  }
  const uint64_t request = ++request_;
  Board board = frame->board;
  const bool aimed = GridBeam::Trace(board, *state).endsOnEnemy();
  engine::Dispatcher* dispatcher = world().dispatcher();
  if (!dispatcher) {  // a world that runs no dispatcher: solve here
    ShowHint(request, Solver::NextPress(board, *state, {}), aimed);
    return;
  }
  StopWorker();
  // The worker owns copies of the board and the state and shares the stop flag; it reaches this
  // button only through the dispatcher and a handle, which reads as empty once the button is gone.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  worker_ = std::thread([dispatcher, board = std::move(board), s = *state, request, aimed,
                         self = handle<HintButton>(), cancel = cancel_] {
    Solver::Options options;
    options.cancel = cancel.get();
    const std::optional<int> press = Solver::NextPress(board, s, options);
    if (cancel->load())
      return;  // the button is going: nobody waits for the answer
    dispatcher->post([self, request, press, aimed] {
      if (HintButton* b = self.get())
        b->ShowHint(request, press, aimed);
    });
  });
}

void HintButton::ShowHint(uint64_t request, std::optional<int> mirror, bool aimed) {
  if (request != request_ || state_ != State::Solving)
    return;
  hinted_ = mirror;
  HintMarker* m = marker.get();
  GameManager* gm = GameManager::instance.get();
  engine::Transform* t =
      mirror && gm && gm->board() ? gm->board()->transform().Find(BoardPrefab::MirrorName(*mirror)) : nullptr;
  if (t && m) {
    m->Mark(t->gameObject(), *mirror);
    gm->NoteHintUsed();
    state_ = State::Hinted;
    SetLabel("hintshown");
    return;
  }
  state_ = State::NoHint;
  messageSeconds_ = 0;
  SetLabel(aimed ? "hintaimed" : "hintnoway");
}

}  // namespace game
