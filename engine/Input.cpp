// Latching of frontend input into per-frame state.
#include "engine/Input.h"

namespace engine {

void Input::pushPointerDown(Vec2 p) {
  pendingPress_ = true;
  pendingHeld_ = true;
  pendingPointer_ = p;
}

void Input::pushPointerUp(Vec2 p) {
  pendingHeld_ = false;
  pendingPointer_ = p;
}

void Input::setKey(KeyCode k, bool down) {
  if (down) {
    if (pendingKeys_.insert(k).second)
      pendingDown_.insert(k);
  } else
    pendingKeys_.erase(k);
}

void Input::latch() {
  pressed_ = pendingPress_;
  // A press and release between two frames still counts as held for the frame of the press.
  held_ = pendingHeld_ || pendingPress_;
  pointer_ = pendingPointer_;
  keys_ = pendingKeys_;
  keysDown_.swap(pendingDown_);
  pendingDown_.clear();
  pendingPress_ = false;
}

}  // namespace engine
