// Level flow: start-up, enemy count, win routine and the scene's button operations.
#include "game/GameManager.h"

#include <algorithm>
#include <string>

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/BoardFrame.h"
#include "game/BoardPar.h"
#include "game/Bullet.h"
#include "game/BulletFlight.h"
#include "game/GameConstants.h"
#include "game/LevelHooks.h"
#include "game/LevelProgress.h"
#include "game/Player.h"
#include "game/Reflection.h"
#include "game/RotateRef.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBUtil.h"

namespace game {

engine::Handle<GameManager> GameManager::instance;

void GameManager::Awake() {
  if (!instance) {
    instance = handle<GameManager>();
  } else if (instance.get() != this) {
    world().Destroy(&gameObject());
  }
}

size_t GameManager::BoardIndexFor(int32_t level, size_t boardCount) {
  if (boardCount == 0)
    return 0;
  const auto n = static_cast<int64_t>(boardCount);
  return static_cast<size_t>(((static_cast<int64_t>(level) % n) + n) % n);
}

void GameManager::Start() {
  if (instance.get() != this)
    return;
  if (ShootBtn)
    ShootBtn->SetActive(false);
  CurrentLevel = engine::Platform::get().prefs().getInt(kPrefLevel).value_or(0);
  if (CurrentLevelText)
    CurrentLevelText->text =
        Kemb::KEMBLocalization::getString("mission") + ": " + std::to_string(CurrentLevel + 1LL);
  if (m_shoot)
    m_shoot->text = Kemb::KEMBLocalization::getString("shoot");
  if (m_wintitle)
    m_wintitle->text = Kemb::KEMBLocalization::getString("awesome");
  if (m_nextmiss)
    m_nextmiss->text = Kemb::KEMBLocalization::getString("nextmission");
  if (!Level.empty()) {
    // Past the last board play goes on with the first again; the stored level keeps counting.
    const engine::PrefabRef& board = Level[BoardIndexFor(CurrentLevel, Level.size())];
    if (board)
      board_ = world().Instantiate(*board)->handle();
  } else {
    engine::Log::get().error("GameManager: no board to build");
  }
  GameEnd = false;
  if (const BoardFrame* frame = board_ ? board_->GetComponent<BoardFrame>() : nullptr)
    par_ = BoardPar::For(frame->board);
  ShowTurns();
  if (engine::GameObject* o = world().Find("AudioShoot"))
    if (auto* a = o->GetComponent<engine::AudioSource>())
      shootSound_ = a->handle<engine::AudioSource>();
  LevelHooks::Start(&gameObject(), std::to_string(CurrentLevel), CurrentLevel, "0");
}

void GameManager::Update() {
  // One press, one step back: the press went down since the last frame (also when it came up
  // again before it). A press held across the scene change went down in the scene before.
  if (world().input().GetKeyDown(engine::KeyCode::Escape))
    Menu();
  const engine::Input& input = world().input();
  if (input.GetKeyDown(engine::KeyCode::Backspace) ||
      (input.GetKeyDown(engine::KeyCode::Z) && input.GetKey(engine::KeyCode::Control)))
    Undo();
  if (engine::GameObject* undo = UndoBtn.get())
    if (auto* b = undo->GetComponent<engine::UIButton>())
      b->interactable = !GameEnd && !undo_.empty();
  ShowTurns();
  targets = world().CountActiveWithTag(kTagEnemy);
  // Once when the count changes (and in the first frame), not once a frame: a long session would
  // otherwise fill the log with the same line and rotate its start away.
  if (targets != lastTargets_)
    engine::Log::get().info(std::to_string(targets) + "    Enemy");
  const bool killed = lastTargets_ >= 0 && targets < lastTargets_;
  lastTargets_ = targets;
  if (killed || BulletsInFlight() == 0)
    flightSeconds_ = 0;
  else
    flightSeconds_ += world().time().deltaTime;
  if (targets == 0 && !GameEnd) {
    GameEnd = true;
    StartCoroutine(GameWin());
  }
}

engine::Routine GameManager::GameWin() {
  co_await engine::WaitForSeconds{1.0f};
  starsWon_ = LevelProgress::StarsFor(turns_, par_, hintUsed_);
  if (!Level.empty())
    LevelProgress::NoteStars(BoardIndexFor(CurrentLevel, Level.size()), starsWon_);
  if (engine::UIText* t = WinStarsText.get()) {
    std::string stars;
    for (int i = 0; i < LevelProgress::kMaxStars; ++i)
      stars += i < starsWon_ ? "\u2605" : "\u2606";  // filled and hollow stars
    t->text = starsWon_ > 0 ? stars : "";
  }
  LevelHooks::Success(&gameObject(), std::to_string(CurrentLevel), CurrentLevel, std::nullopt, "0", true);
  if (GameWinUI)
    GameWinUI->SetActive(true);
  // Held at the largest stored value rather than overflowing.
  const int32_t next = Kemb::KEMBUtil::saturatingIncrement(CurrentLevel);
  engine::Platform::get().prefs().setInt(kPrefLevel, next);
  LevelProgress::NoteReached(next);
}

bool GameManager::PlaysLastBoard() const {
  return !Level.empty() && BoardIndexFor(CurrentLevel, Level.size()) + 1 == Level.size();
}

void GameManager::Next() {
  if (GameEnd && PlaysLastBoard() && AllClearedUI && !AllClearedUI->activeSelf()) {
    if (GameWinUI)
      GameWinUI->SetActive(false);
    AllClearedUI->SetActive(true);
    return;
  }
  Reload();
}

size_t GameManager::BulletsInFlight() const {
  if (engine::Handle<BulletFlight> flight = BulletFlight::In(world()))
    return flight->flying();
  size_t n = 0;
  for (const Bullet* b : world().FindObjectsOfType<Bullet>())
    n += b->gameObject().destroyed() ? 0 : 1;
  return n;
}

bool GameManager::StrayFlight() const {
  return flightSeconds_ > strayAfterSeconds_ && BulletsInFlight() > 0;
}

void GameManager::Shoot() {
  engine::GameObject* shooter = world().FindWithTag(kTagShooter);
  if (!shooter)
    return;
  const size_t inFlight = BulletsInFlight();
  if (inFlight >= kMaxBulletsInFlight)
    return;
  auto* player = shooter->GetComponent<Player>();
  engine::GameObject* bullet = player ? player->Spawn() : nullptr;
  if (!bullet)
    return;
  if (inFlight == 0) {
    // The first shot of a run (nothing flying): the shots count as astray once this one has had
    // time to reach the end of the line it was aimed along; later shots do not put that off.
    float reach = 0;
    const Reflection* aim = shooter->GetComponent<Reflection>();
    if (aim && aim->path().endsOnEnemy()) {
      const auto& points = aim->path().points;
      for (size_t i = 1; i < points.size(); ++i)
        reach += (points[i] - points[i - 1]).length();
    } else if (const BoardFrame* frame = board_ ? board_->GetComponent<BoardFrame>() : nullptr) {
      reach = std::min(frame->board.maxLength, static_cast<float>(std::max(frame->board.reflections, 1)) *
                                                   std::max(frame->width, frame->height));
    }
    const auto* flying = bullet->GetComponent<Bullet>();
    const float speed = flying && flying->speed > 0 ? flying->speed : 1.0f;
    strayAfterSeconds_ = reach / speed + kStrayGraceSeconds;
    flightSeconds_ = 0;
  }
  undo_.clear();  // a shot cannot be taken back, nor the presses before it
  if (engine::AudioSource* a = shootSound_.get())
    a->Play();
}

void GameManager::NotePress(RotateRef& mirror) {
  if (GameEnd)
    return;
  undo_.push_back(mirror.handle<RotateRef>());
  ++turns_;
  ShowTurns();
}

void GameManager::Undo() {
  if (GameEnd)
    return;
  while (!undo_.empty()) {
    engine::Handle<RotateRef> last = undo_.back();
    undo_.pop_back();
    if (RotateRef* mirror = last.get()) {
      mirror->TurnBack();
      --turns_;
      ShowTurns();
      return;
    }
  }
}

void GameManager::ShowTurns() {
  engine::UIText* t = TurnsText.get();
  if (!t)
    return;
  std::string text = Kemb::KEMBLocalization::getString("turns") + " " + std::to_string(turns_);
  if (par_)
    text += " \u00b7 " + Kemb::KEMBLocalization::getString("par") + " " + std::to_string(*par_);
  if (text != turnsShown_) {
    turnsShown_ = text;
    t->text = text;
  }
}

void GameManager::Reload() {
  world().LoadScene(kSceneGame);
}

void GameManager::Menu() {
  world().LoadScene(kSceneMenu);
}

}  // namespace game
