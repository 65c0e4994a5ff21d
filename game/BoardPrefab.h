// Turns board data into an object template: floor, border and walls, mirrors (tagged "Mirror",
// with RotateRef), enemies (tagged "Enemy") and the shooter (tagged "Shooter", with Player and
// the aim line). One grid cell is one scene unit; the board's middle is the origin.
//
// A mirror is two objects. "Mirror_k" holds its cell: a cell-sized press area on the press
// layer, which stays put so that a press anywhere on the cell turns it in every facing, and the
// RotateRef. Its child "Plate" is what turns and what the aim line and bullets bounce off: the
// reflecting plate with its drawn face, and the thicker back ("Back") that stops them like a wall.
#pragma once

#include <string>

#include "engine/Math.h"
#include "engine/Prefab.h"
#include "game/Board.h"

namespace engine {
class GameObject;
}

namespace game {

class BoardPrefab {
 public:
  // Mirror plate and enemy sizes, in scene units.
  static constexpr float kMirrorLength = 1.38f;
  static constexpr float kMirrorThickness = 0.1f;
  // Length of the drawn mirror: at 45 degrees it ends well inside its cell.
  static constexpr float kMirrorDrawnLength = 1.1f;
  // Width of the drawn lines between cells.
  static constexpr float kGridLineWidth = 0.045f;
  // Height of a mirror's press area: its top lies a little above every board top, so a press
  // ray from above meets it first.
  static constexpr float kPressHeight = 1.1f;
  static constexpr float kEnemyRadius = 0.35f;

  // The template of the whole board; `bullet` becomes the shooter's bullet template.
  static engine::PrefabRef Make(const Board& board, engine::PrefabRef bullet);
  // World position of a cell's middle for a board built at the origin.
  static engine::Vec3 CellCenter(const Board& board, Cell cell);
  // Rotation about y of a mirror with this facing (its plate's front normal is local +z).
  static float MirrorYaw(Facing facing);
  static float HeadingYaw(Heading heading);
  // The turning part of a mirror (its "Plate" child), or nullptr for an object that is no mirror.
  static engine::GameObject* Plate(const engine::GameObject& mirror);
  // The point a person presses to turn a mirror: the middle of the drawn mirror, on top.
  static engine::Vec3 TapPoint(const engine::GameObject& mirror);
  // A point on top of a mirror's cell, `fx` and `fz` from -0.5 to 0.5 across it (world axes).
  static engine::Vec3 CellPoint(const engine::GameObject& mirror, float fx, float fz);
  static std::string MirrorName(int index) { return "Mirror_" + std::to_string(index); }
  static std::string EnemyName(int index) { return "Enemy_" + std::to_string(index); }
};

}  // namespace game
