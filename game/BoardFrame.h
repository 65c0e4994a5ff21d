// Sits on a built board's root: fits the scene's top-down main camera to the board, leaving the
// top and bottom strips of a portrait screen to the overlay (level label, shoot button).
#pragma once

#include "engine/Component.h"
#include "game/Board.h"

namespace game {

class BoardFrame : public engine::Component {
 public:
  float width = 0;   // board extent in scene units along x, walls included
  float height = 0;  // along z
  Board board;       // the data the board was built from (solver, autoplay)

  // Part of the screen height the board may use, and where its middle sits (0 bottom, 1 top):
  // between the shoot button (above a bottom banner's strip) and the top bar (below a top
  // banner's strip).
  static constexpr float kUsableHeight = 0.6f;
  static constexpr float kUsableWidth = 0.96f;
  static constexpr float kCentreY = 0.535f;

  void Awake() override;
  // Places and sizes the main camera of this world for the board.
  void FitCamera() const;
};

}  // namespace game
