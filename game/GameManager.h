// The level manager of the "Game" scene: builds the stored board, sets the scene's texts, tells
// the SDK the level started, counts the enemies each frame and, once none is left, waits one
// second, reports the success, shows the win panel and stores the next board index. The back
// key (Escape) returns to the menu. It counts the mirror presses against the board's par (shown
// as "Turns 3 · par 2"), takes back the last press on Undo (the button, Ctrl+Z or Backspace: as
// many as were made since the board started or since the last shot) and, on a win, gives stars
// for the presses and keeps the board's best (LevelProgress).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"

namespace engine {
class AudioSource;
class GameObject;
class UIText;
}  // namespace engine

namespace game {

class RotateRef;

class GameManager : public engine::Component {
 public:
  // The one live level manager (empty once its scene is gone).
  static engine::Handle<GameManager> instance;

  int32_t CurrentLevel = 0;  // stored index as read at start-up (keeps counting past the last board)
  int32_t targets = 0;       // enemies counted in the latest frame
  bool GameEnd = false;      // the win routine has been started
  // Texts and objects of the scene, by handle: each reads as empty once its object is gone.
  engine::Handle<engine::UIText> CurrentLevelText;
  engine::Handle<engine::UIText> m_shoot;
  engine::Handle<engine::UIText> m_wintitle;
  engine::Handle<engine::UIText> m_nextmiss;
  engine::Handle<engine::GameObject> GameWinUI;
  engine::Handle<engine::GameObject> ShootBtn;
  engine::Handle<engine::GameObject> AllClearedUI;  // "every board cleared", after the last board's win
  engine::Handle<engine::UIText> TurnsText;         // "Turns 3 · par 2"
  engine::Handle<engine::UIText> WinStarsText;      // the stars of a win, on the win panel
  engine::Handle<engine::GameObject> UndoBtn;       // offered while a press can be taken back
  std::vector<engine::PrefabRef> Level;             // board templates; entry N is the board of index N

  // Shots in flight at most: Shoot does nothing while this many bullets fly, so stray bullets
  // (a bullet that misses keeps flying) cost a bounded share of each frame.
  static constexpr size_t kMaxBulletsInFlight = 12;
  // Bullets count as stray once they have flown this much longer than the first shot of the run
  // needed to fly its aim line (or, with no line on an enemy, the board's longest line), with no
  // kill in between.
  static constexpr float kStrayGraceSeconds = 1.5f;

  // Registers the first live level manager; a second one destroys its own object.
  void Awake() override;
  void Start() override;
  void Update() override;

  // Fires: the shooter's Player spawns a bullet. A shot clears the presses Undo can take back.
  void Shoot();
  // A press turned `mirror` (RotateRef tells the level manager of its world).
  void NotePress(RotateRef& mirror);
  // Takes back the last press still standing since the start or the last shot: that mirror turns
  // back a quarter. Nothing once the win is under way.
  void Undo();
  // A hint was shown on this board: its stars are capped.
  void NoteHintUsed() { hintUsed_ = true; }
  // Presses standing (made, less those taken back); the board's par, if it has one.
  int turns() const { return turns_; }
  std::optional<int> par() const { return par_; }
  size_t undoable() const { return undo_.size(); }
  // Stars of the win (0 before it).
  int starsWon() const { return starsWon_; }
  // Loads the "Game" scene again (the next board once this one is won).
  void Reload();
  // The win panel's next button: after the last board's win it first shows AllClearedUI (whose
  // button reloads); otherwise Reload.
  void Next();
  // True when the board played is the last of the list.
  bool PlaysLastBoard() const;
  // Loads the "Menu" scene.
  void Menu();
  // The win routine: one second, success report, win panel, next index stored.
  engine::Routine GameWin();

  // Index into Level of the board played for a stored level (wraps after the last board).
  static size_t BoardIndexFor(int32_t level, size_t boardCount);
  // The board object built at start-up, or nullptr.
  engine::GameObject* board() const { return board_.get(); }
  // Bullets of this scene in flight now.
  size_t BulletsInFlight() const;
  // True while bullets fly that have had time to reach what the last shot aimed at and killed
  // nothing since: the shot went astray (Retry then calls for attention).
  bool StrayFlight() const;

 private:
  engine::Handle<engine::GameObject> board_;
  engine::Handle<engine::AudioSource> shootSound_;  // "AudioShoot", when the scene has one
  float flightSeconds_ = 0;                         // bullets flown since the first shot or last kill
  float strayAfterSeconds_ = 0;                     // StrayFlight once flightSeconds_ passes this
  int32_t lastTargets_ = -1;                        // enemies counted in the frame before
  std::vector<engine::Handle<RotateRef>> undo_;     // presses that Undo can take back, oldest first
  int turns_ = 0;
  std::optional<int> par_;
  bool hintUsed_ = false;
  int starsWon_ = 0;
  std::string turnsShown_;  // the text last put in TurnsText

  void ShowTurns();
};

}  // namespace game
