// Turns board data into an object template: floor, border and walls, mirrors (tagged "Mirror",
// with RotateRef), enemies (tagged "Enemy") and the shooter (tagged "Shooter", with Player and
// the aim line). One grid cell is one scene unit; the board's middle is the origin.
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
  static constexpr float kEnemyRadius = 0.35f;

  // The template of the whole board; `bullet` becomes the shooter's bullet template.
  static engine::PrefabRef Make(const Board& board, engine::PrefabRef bullet);
  // World position of a cell's middle for a board built at the origin.
  static engine::Vec3 CellCenter(const Board& board, Cell cell);
  // Rotation about y of a mirror with this facing (its plate's front normal is local +z).
  static float MirrorYaw(Facing facing);
  static float HeadingYaw(Heading heading);
  // The point to press to turn a mirror: the middle of its plate (the pivot lies on the plate's
  // face, where a ray from above may slip past).
  static engine::Vec3 TapPoint(const engine::GameObject& mirror);
  static std::string MirrorName(int index) { return "Mirror_" + std::to_string(index); }
  static std::string EnemyName(int index) { return "Enemy_" + std::to_string(index); }
};

}  // namespace game
