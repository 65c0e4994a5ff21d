// Bullet and explosion templates.
#include "game/Templates.h"

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/MeshRenderer.h"
#include "engine/World.h"
#include "game/Bullet.h"
#include "game/BulletTrail.h"
#include "game/ExplosionEffect.h"
#include "game/GameConstants.h"

namespace game {

engine::PrefabRef Templates::Explosion() {
  // Above the board's top, so the burst draws over the aim line: an orange blast and a quicker
  // white-hot flash inside it.
  static const engine::PrefabRef prefab =
      engine::MakePrefab("Explosion",
                         [](engine::GameObject& root) {
                           auto* mesh = root.AddComponent<engine::MeshRenderer>();
                           mesh->mesh = engine::MeshKind::Sphere;
                           mesh->size = {0.5f, 0.5f, 0.5f};
                           mesh->material = {"explosion", {1.0f, 0.62f, 0.12f, 1}};
                           auto* blast = root.AddComponent<ExplosionEffect>();
                           blast->startSize = 0.5f;
                           blast->endSize = 1.9f;
                           engine::GameObject* flash = root.world().CreateObject("Flash", &root.transform());
                           flash->transform().setLocalPosition({0, 0.1f, 0});
                           auto* core = flash->AddComponent<engine::MeshRenderer>();
                           core->mesh = engine::MeshKind::Sphere;
                           core->size = {0.3f, 0.3f, 0.3f};
                           core->material = {"explosion_flash", {1.0f, 0.98f, 0.85f, 1}};
                           auto* glow = flash->AddComponent<ExplosionEffect>();
                           glow->duration = blast->duration * 0.6f;
                           glow->startSize = 0.3f;
                           glow->endSize = 1.2f;
                         },
                         {0, 1.0f, 0});
  return prefab;
}

engine::PrefabRef Templates::Bullet() {
  static const engine::PrefabRef prefab = engine::MakePrefab("Bullet", [](engine::GameObject& root) {
    root.setLayer(kLayerBullet);
    auto* sphere = root.AddComponent<engine::SphereCollider>();
    sphere->radius = kBulletRadius;
    sphere->isTrigger = true;
    // Its contacts matter only with enemies (the kill): pairs with other bullets, walls and
    // mirrors are never tested.
    sphere->contactLayers = 1u << kLayerEnemy;
    // The bullet's look floats above the board's top (drawn over the aim line), its trail just
    // under it.
    engine::GameObject* look = root.world().CreateObject("Look", &root.transform());
    look->transform().setLocalPosition({0, 0.8f, 0});
    auto* mesh = look->AddComponent<engine::MeshRenderer>();
    mesh->mesh = engine::MeshKind::Sphere;
    mesh->size = {2 * kBulletRadius, 2 * kBulletRadius, 2 * kBulletRadius};
    mesh->material = {"bullet", {1.0f, 0.97f, 0.7f, 1}};
    engine::GameObject* trail = root.world().CreateObject("Trail", &root.transform());
    auto* streak = trail->AddComponent<engine::LineRenderer>();
    streak->color = {1.0f, 0.8f, 0.35f, 0.55f};
    streak->width = 0.14f;
    root.AddComponent<BulletTrail>();
    auto* bullet = root.AddComponent<game::Bullet>();
    bullet->CollisionMask = kBulletCollisionMask;
    bullet->Explosion = Explosion();
    bullet->speed = kBulletSpeed;
  });
  return prefab;
}

}  // namespace game
