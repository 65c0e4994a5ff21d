// Pointer and keyboard state as the frame sees it. Frontends (window, autoplay, tests) push
// events at any time; the world latches them once per frame in its input step.
#pragma once

#include <set>

#include "engine/Math.h"

namespace engine {

// Control stands for either Ctrl key.
enum class KeyCode { Escape, Space, Return, Backspace, R, M, S, F1, Up, Down, Left, Right, Z, Control };

class Input {
 public:
  // --- queried by game code ---
  // The primary pointer went down in this frame (first mouse button or a touch start).
  bool GetMouseButtonDown(int button) const { return button == 0 && pressed_; }
  bool GetMouseButton(int button) const { return button == 0 && held_; }
  // Pointer position in screen pixels, origin bottom left.
  Vec3 mousePosition() const { return {pointer_.x, pointer_.y, 0}; }
  bool GetKey(KeyCode k) const { return keys_.count(k) != 0; }
  // The key went down in this frame (also when it went up again before the frame).
  bool GetKeyDown(KeyCode k) const { return keysDown_.count(k) != 0; }

  // --- fed by frontends ---
  void pushPointerDown(Vec2 screenPos);
  void pushPointerUp(Vec2 screenPos);
  void setPointerPosition(Vec2 screenPos) { pendingPointer_ = screenPos; }
  void setKey(KeyCode k, bool down);

  // Called by the world at the input step of each frame.
  void latch();

 private:
  bool pressed_ = false;
  bool held_ = false;
  Vec2 pointer_{};
  std::set<KeyCode> keys_;
  std::set<KeyCode> keysDown_;

  bool pendingPress_ = false;
  bool pendingHeld_ = false;
  Vec2 pendingPointer_{};
  std::set<KeyCode> pendingKeys_;
  std::set<KeyCode> pendingDown_;
};

}  // namespace engine
