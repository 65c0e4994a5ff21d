// Where the length budget cuts the aim line, the line's end says so: its last stretch fades
// out in a few see-through steps and ends in a short bar across it. Sits on a child of the
// shooter (after the aim line in the frame) and reshapes the aim line's end each frame.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class LineRenderer;
}

namespace game {

class Reflection;

class BudgetMark : public engine::Component {
 public:
  static constexpr int kFadeSteps = 6;
  static constexpr float kFadeLength = 1.2f;  // scene units of the line that fade out
  static constexpr float kBarLength = 0.34f;  // the bar across the end

  engine::Handle<Reflection> aim;
  engine::Handle<engine::LineRenderer> line;  // the aim line itself
  engine::Color color{1, 1, 1, 1};            // the aim line's colour

  // Builds the fade steps and the bar as children of `shooter`'s object, for `aim`.
  static BudgetMark* Make(engine::GameObject& shooter, Reflection& aim, engine::LineRenderer& line);

  void Update() override;
  // True when the latest frame's line ended on the budget (and the mark shows).
  bool shown() const { return shown_; }
  // Where the line ended, as of the latest frame.
  engine::Vec3 end() const { return end_; }

 private:
  std::vector<engine::Handle<engine::LineRenderer>> fade_;
  engine::Handle<engine::LineRenderer> bar_;
  bool shown_ = false;
  engine::Vec3 end_{};
};

}  // namespace game
