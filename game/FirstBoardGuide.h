// The first board's guide on a fresh install: a pulsing hand over the mirror to press (the
// solver's first press), a pulsing ring round its cell and one line of text. The first press on
// any mirror ends it and stores that it was seen ("guide_done" = 1): it never shows again. On any
// other board, or once anything was won, it does not show.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
class LineRenderer;
class UIText;
}  // namespace engine

namespace game {

class FirstBoardGuide : public engine::Component {
 public:
  static constexpr const char* kPrefGuideDone = "guide_done";
  static constexpr float kPulseSeconds = 0.9f;
  static constexpr float kHandHeight = 1.3f;  // above everything on the board

  engine::Handle<engine::UIText> text;  // the line of text (hidden with the guide)

  // True on a fresh install's first board: the guide was never seen and nothing was won yet.
  static bool Due(int level);

  void Start() override;
  void Update() override;
  // True while the hand shows.
  bool showing() const { return showing_; }
  // The mirror the hand points at (-1 when none).
  int mirror() const { return mirror_; }
  // Where the hand points: the middle of that mirror's cell.
  engine::Vec3 target() const { return target_; }

 private:
  void end(bool seen);
  std::vector<engine::Handle<engine::GameObject>> plates_;
  std::vector<engine::Quat> startRotations_;
  engine::Handle<engine::GameObject> hand_;
  engine::Handle<engine::LineRenderer> ring_;
  bool showing_ = false;
  int mirror_ = -1;
  engine::Vec3 target_{};
  float time_ = 0;
};

}  // namespace game
