// Tags, layers and scene names shared by the gameplay components and the scene builders.
#pragma once

#include <cstdint>

#include "engine/Physics.h"

namespace game {

inline constexpr const char* kTagEnemy = "Enemy";
inline constexpr const char* kTagMirror = "Mirror";
inline constexpr const char* kTagShooter = "Shooter";
inline constexpr const char* kTagUntagged = "Untagged";
inline constexpr const char* kTagMainCamera = "MainCamera";

inline constexpr const char* kSceneMenu = "Menu";
inline constexpr const char* kSceneGame = "Game";

inline constexpr const char* kPrefLevel = "Level";

// Walls and mirror plates sit on the default layer; enemies on their own layer so bullets fly
// through them (they are killed by contact, not bounced off); bullets ignore ray casts. A
// mirror's press area (its whole cell) has a layer of its own: the camera's press ray sees it,
// the aim line and the bullets mask it out.
inline constexpr int kLayerBoard = 0;
inline constexpr int kLayerEnemy = 8;
inline constexpr int kLayerPress = 9;
inline constexpr int kLayerBullet = 2;
inline constexpr uint32_t kBulletCollisionMask = 1u << kLayerBoard;
// The default ray-cast layers without the press areas.
inline constexpr uint32_t kAimLayerMask = engine::kDefaultRaycastLayers & ~(1u << kLayerPress);

}  // namespace game
