// A component that counts the frames it was updated in.
#pragma once

#include "engine/Component.h"

class FrameCounter : public engine::Component {
 public:
  void Update() override { ++frames; }
  int frames = 0;
};
