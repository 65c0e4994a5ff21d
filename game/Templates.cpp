// Bullet and explosion templates.
#include "game/Templates.h"

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "game/Bullet.h"
#include "game/ExplosionEffect.h"
#include "game/GameConstants.h"

namespace game {

engine::PrefabRef Templates::Explosion() {
  static const engine::PrefabRef prefab =
      engine::MakePrefab("Explosion",
                         [](engine::GameObject& root) {
                           auto* mesh = root.AddComponent<engine::MeshRenderer>();
                           mesh->mesh = engine::MeshKind::Sphere;
                           mesh->size = {0.4f, 0.4f, 0.4f};
                           mesh->material = {"explosion", {1.0f, 0.6f, 0.15f, 1}};
                           root.AddComponent<ExplosionEffect>();
                         },
                         {0, 0.3f, 0});
  return prefab;
}

engine::PrefabRef Templates::Bullet() {
  static const engine::PrefabRef prefab = engine::MakePrefab("Bullet", [](engine::GameObject& root) {
    root.setLayer(kLayerBullet);
    auto* sphere = root.AddComponent<engine::SphereCollider>();
    sphere->radius = kBulletRadius;
    sphere->isTrigger = true;
    auto* mesh = root.AddComponent<engine::MeshRenderer>();
    mesh->mesh = engine::MeshKind::Sphere;
    mesh->size = {2 * kBulletRadius, 2 * kBulletRadius, 2 * kBulletRadius};
    mesh->material = {"bullet", {1.0f, 0.95f, 0.5f, 1}};
    auto* bullet = root.AddComponent<game::Bullet>();
    bullet->CollisionMask = kBulletCollisionMask;
    bullet->Explosion = Explosion();
    bullet->speed = kBulletSpeed;
  });
  return prefab;
}

}  // namespace game
