// Scene objects of a board.
#include "game/BoardPrefab.h"

#include "engine/Animator.h"
#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/MeshRenderer.h"
#include "engine/World.h"
#include "game/AimLock.h"
#include "game/BoardFrame.h"
#include "game/BudgetMark.h"
#include "game/EnemyDeath.h"
#include "game/GameConstants.h"
#include "game/Player.h"
#include "game/Reflection.h"
#include "game/RotateRef.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec3;

// Builds the object tree of a board inside the callback that Make gives to MakePrefab. The
// callback holds its own copies of the board data and the bullet reference, so it does not depend
// on Make's arguments staying alive. CellCenter turns grid cells into positions, while MirrorYaw
// and HeadingYaw turn enum values into angles. Plate, TapPoint and CellPoint work on a mirror once
// it is built and rely on the child name and the heights set in Make.
const Color kFloor{0.13f, 0.15f, 0.2f, 1};
const Color kGridLine{0.33f, 0.37f, 0.47f,
                      1};  // drawn at 0.7 of this: a line a little lighter than the floor
const Color kWall{0.42f, 0.45f, 0.52f, 1};
const Color kMirrorFace{0.72f, 0.9f, 1.0f, 1};
const Color kMirrorBack{0.62f, 0.4f, 0.24f, 1};  // the dull side, easy to tell from the face
const Color kEnemy{0.92f, 0.3f, 0.3f, 1};
const Color kShooter{0.35f, 0.85f, 0.45f, 1};
const Color kAimLine{1.0f, 0.85f, 0.3f, 1};

// Adds only what is drawn. Whatever must be hit needs a collider of its own, which may differ in
// size.
void AddMesh(GameObject& o, engine::MeshKind kind, Vec3 size, const std::string& material, Color color) {
  auto* mesh = o.AddComponent<engine::MeshRenderer>();
  mesh->mesh = kind;
  mesh->size = size;
  mesh->material = {material, color};
}

// Mesh and collider share one size, so a block stops things exactly where it is seen to.
GameObject* AddBlock(GameObject& root, const std::string& name, Vec3 position, Vec3 size) {
  GameObject* o = root.world().CreateObject(name, &root.transform());
  o->setLayer(kLayerBoard);
  o->transform().setLocalPosition(position);
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->size = size;
  AddMesh(*o, engine::MeshKind::Box, size, "wall", kWall);
  return o;
}

}  // namespace

// Rows count southwards while z grows northwards, hence the opposite signs. On a board 5 wide and
// 4 high, column 0 lies at x = -2, column 2 at 0, row 0 at z = 1.5 and row 3 at -1.5.
Vec3 BoardPrefab::CellCenter(const Board& board, Cell cell) {
  return {static_cast<float>(cell.col) - (static_cast<float>(board.width) - 1) * 0.5f, 0,
          (static_cast<float>(board.height) - 1) * 0.5f - static_cast<float>(cell.row)};
}

GameObject* BoardPrefab::Plate(const GameObject& mirror) {
  // The name has to match the one Make gives the turning child.
  engine::Transform* t = mirror.transform().Find("Plate");
  return t ? &t->gameObject() : nullptr;
}

Vec3 BoardPrefab::TapPoint(const GameObject& mirror) {
  return CellPoint(mirror, 0, 0);
}

Vec3 BoardPrefab::CellPoint(const GameObject& mirror, float fx, float fz) {
  // The plate is one unit high and centred on the cell, so 0.5 is its top. The offset is not
  // rotated, which keeps it the same in every facing.
  return mirror.transform().position() + Vec3{fx, 0.5f, fz};
}

float BoardPrefab::MirrorYaw(Facing facing) {
  // NE gives 45, SE 135, SW 225 and NW 315. This rests on the order of the enum, where one step is
  // a quarter turn.
  return 45.0f + 90.0f * static_cast<float>(static_cast<int>(facing));
}

float BoardPrefab::HeadingYaw(Heading heading) {
  return 90.0f * static_cast<float>(static_cast<int>(heading));
}

engine::PrefabRef BoardPrefab::Make(const Board& board, engine::PrefabRef bullet) {
  return engine::MakePrefab("Board", [board, bullet](GameObject& root) {
    engine::World& world = root.world();
    const float w = static_cast<float>(board.width);
    const float h = static_cast<float>(board.height);

    auto* frame = root.AddComponent<BoardFrame>();
    // The border adds one unit on each side: a 5 by 4 board takes up 7 by 6.
    frame->width = w + 2;
    frame->height = h + 2;
    frame->board = board;

    GameObject* floor = world.CreateObject("Floor", &root.transform());
    // The floor's top comes to -0.54 and the grid lines span -0.535 to -0.525, so their surfaces
    // never coincide. Both stay below the blocks, which start at -0.5.
    floor->transform().setLocalPosition({0, -0.55f, 0});
    AddMesh(*floor, engine::MeshKind::Box, {w, 0.02f, h}, "floor", kFloor);
    // The cells' edges, just above the floor: a thin line between every two rows and columns.
    for (int c = 1; c < board.width; ++c) {
      GameObject* line = world.CreateObject("GridColumn_" + std::to_string(c), &root.transform());
      line->transform().setLocalPosition({static_cast<float>(c) - w * 0.5f, -0.53f, 0});
      AddMesh(*line, engine::MeshKind::Box, {kGridLineWidth, 0.01f, h}, "grid", kGridLine);
    }
    for (int r = 1; r < board.height; ++r) {
      GameObject* line = world.CreateObject("GridRow_" + std::to_string(r), &root.transform());
      line->transform().setLocalPosition({0, -0.53f, h * 0.5f - static_cast<float>(r)});
      AddMesh(*line, engine::MeshKind::Box, {w, 0.01f, kGridLineWidth}, "grid", kGridLine);
    }

    // A border all round keeps every bullet on the board.
    AddBlock(root, "Border_N", {0, 0, (h + 1) * 0.5f}, {w + 2, 1, 1});
    // At height 4 the centre is 2.5 from the middle, so the block covers 2 to 3 and touches the
    // outer row's edge. The north and south strips are two units longer to fill the corners; the
    // east and west ones fit between them.
    AddBlock(root, "Border_S", {0, 0, -(h + 1) * 0.5f}, {w + 2, 1, 1});
    AddBlock(root, "Border_E", {(w + 1) * 0.5f, 0, 0}, {1, 1, h});
    AddBlock(root, "Border_W", {-(w + 1) * 0.5f, 0, 0}, {1, 1, h});
    for (size_t i = 0; i < board.walls.size(); ++i)
      AddBlock(root, "Wall_" + std::to_string(i), CellCenter(board, board.walls[i]), {1, 1, 1});

    for (size_t i = 0; i < board.mirrors.size(); ++i) {
      const MirrorSpec& m = board.mirrors[i];
      GameObject* mirror = world.CreateObject(MirrorName(static_cast<int>(i)), &root.transform());
      mirror->setTag(kTagMirror);
      mirror->setLayer(kLayerPress);
      mirror->transform().setLocalPosition(CellCenter(board, m.cell));
      auto* area = mirror->AddComponent<engine::BoxCollider>();
      // Raising the centre by 0.05 keeps the bottom at -0.5 and puts the top at 0.6, above the
      // walls' 0.5.
      area->center = {0, (kPressHeight - 1) * 0.5f, 0};
      area->size = {1, kPressHeight, 1};

      GameObject* turning = world.CreateObject("Plate", &mirror->transform());
      // Tagged like its parent, because the collider that lines and bullets meet is on this child.
      turning->setTag(kTagMirror);
      turning->setLayer(kLayerBoard);
      turning->transform().setLocalEulerAngles({0, MirrorYaw(m.facing), 0});
      // The reflecting face runs through the pivot (the cell's middle), so a bounce neither
      // shifts the line nor depends on the turn.
      auto* plate = turning->AddComponent<engine::BoxCollider>();
      // The plate fills z from -0.1 to 0, with its front exactly on the pivot.
      plate->center = {0, 0, -kMirrorThickness * 0.5f};
      plate->size = {kMirrorLength, 1, kMirrorThickness};
      GameObject* face = world.CreateObject("Face", &turning->transform());
      face->transform().setLocalPosition(plate->center);
      // Drawn shorter than the plate that bounces, so that neighbouring mirrors stay apart inside
      // their cells (the plate's ends are never met: every line runs through cell middles).
      AddMesh(*face, engine::MeshKind::Box, {kMirrorDrawnLength, 1.02f, kMirrorThickness * 1.2f}, "mirror",
              kMirrorFace);
      // The back of the mirror stops the aim line like a wall (and turns bullets like one).
      GameObject* back = world.CreateObject("Back", &turning->transform());
      // Shares the plate's layer but not its mirror tag, which tells the two apart after a hit.
      back->setLayer(kLayerBoard);
      // Spans z from -0.17 to -0.11, leaving a gap of 0.01 behind the plate so that the two
      // colliders do not touch.
      back->transform().setLocalPosition({0, 0, -kMirrorThickness * 1.4f});
      auto* backBox = back->AddComponent<engine::BoxCollider>();
      backBox->size = {kMirrorLength - 0.1f, 0.96f, kMirrorThickness * 0.6f};
      // Drawn thicker than its collider and in a dull colour of its own, so a turned mirror shows
      // at a glance which side reflects.
      GameObject* backLook = world.CreateObject("BackLook", &turning->transform());
      // Spans z from -0.32 to -0.1, starting where the plate ends.
      backLook->transform().setLocalPosition({0, 0, -kMirrorThickness * 2.1f});
      AddMesh(*backLook, engine::MeshKind::Box, {kMirrorDrawnLength - 0.2f, 1, kMirrorThickness * 2.2f},
              "mirror_back", kMirrorBack);

      auto* turn = mirror->AddComponent<RotateRef>();
      // The component sits with the press area on the parent, so it needs a handle to the child
      // that turns.
      turn->plate = turning->handle();
    }

    for (size_t i = 0; i < board.enemies.size(); ++i) {
      GameObject* enemy = world.CreateObject(EnemyName(static_cast<int>(i)), &root.transform());
      enemy->setTag(kTagEnemy);
      enemy->setLayer(kLayerEnemy);
      enemy->transform().setLocalPosition(CellCenter(board, board.enemies[i]));
      auto* capsule = enemy->AddComponent<engine::CapsuleCollider>();
      capsule->radius = kEnemyRadius;
      capsule->height = 1.0f;
      capsule->direction = 1;
      // The drawn width of 0.7 is twice the collider's radius, so both follow kEnemyRadius.
      AddMesh(*enemy, engine::MeshKind::Capsule, {2 * kEnemyRadius, 0.5f, 2 * kEnemyRadius}, "enemy", kEnemy);
      enemy->AddComponent<engine::Animator>();
      enemy->AddComponent<EnemyDeath>();
    }

    GameObject* shooter = world.CreateObject("Shooter", &root.transform());
    shooter->setTag(kTagShooter);
    shooter->transform().setLocalPosition(CellCenter(board, board.shooter));
    shooter->transform().setLocalEulerAngles({0, HeadingYaw(board.heading), 0});
    AddMesh(*shooter, engine::MeshKind::Cylinder, {0.6f, 0.3f, 0.6f}, "shooter", kShooter);
    auto* player = shooter->AddComponent<Player>();
    player->bullet = bullet;
    auto* line = shooter->AddComponent<engine::LineRenderer>();
    line->color = kAimLine;
    line->width = 0.06f;
    auto* aim = shooter->AddComponent<Reflection>();
    // A file that leaves these out gets the Board defaults, 10 casts and a length of 40.
    aim->relections = board.reflections;
    aim->maxLength = board.maxLength;
    BudgetMark::Make(*shooter, *aim, *line);
    // A child of its own, because the shooter's LineRenderer already draws the aim line and the
    // ring needs another colour and width.
    GameObject* lock = world.CreateObject("AimLock", &shooter->transform());
    auto* ring = lock->AddComponent<engine::LineRenderer>();
    ring->color = {1.0f, 0.95f, 0.55f, 1};
    ring->width = 0.09f;
    lock->AddComponent<AimLock>()->aim = aim->handle<Reflection>();
  });
}

}  // namespace game
