// Scene content of "Menu" and "Game": camera, sounds, overlay texts and buttons, managers.
#include "game/GameScenes.h"

#include <memory>

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/Settings.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/BoardPrefab.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/MaterialChanger.h"
#include "game/MenuManager.h"
#include "game/Templates.h"
#include "sdk/Adcontrol.h"
#include "sdk/KEMBLocalization.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Rect;

const Color kButton{0.2f, 0.5f, 0.9f, 1};
const Color kButtonQuiet{0.25f, 0.28f, 0.36f, 1};
const Color kTitle{1.0f, 0.9f, 0.45f, 1};

GameObject* MakeCamera(engine::World& w) {
  GameObject* cam = w.CreateObject("Main Camera");
  cam->setTag(kTagMainCamera);
  cam->transform().setPositionAndRotation({0, 20, 0}, engine::Quat::Euler(90, 0, 0));
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->orthographicSize = 8;
  return cam;
}

engine::UIText* MakeText(engine::World& w, const std::string& name, Rect rect, float size,
                         engine::Transform* parent = nullptr, Color color = {1, 1, 1, 1}) {
  GameObject* o = w.CreateObject(name, parent);
  o->setLayer(engine::kLayerUI);
  auto* t = o->AddComponent<engine::UIText>();
  t->rect = rect;
  t->fontSize = size;
  t->color = color;
  return t;
}

// A button with its label as a child text; returns the button, the label through `label`. A
// `textId` names the label's localized text; without one the label is left to its owner.
engine::UIButton* MakeButton(engine::World& w, const std::string& name, Rect rect, Color color, int order,
                             engine::Transform* parent, engine::UIText** label,
                             const std::string& textId = "") {
  GameObject* o = w.CreateObject(name, parent);
  o->setLayer(engine::kLayerUI);
  auto* b = o->AddComponent<engine::UIButton>();
  b->rect = rect;
  b->color = color;
  b->order = order;
  engine::UIText* t = MakeText(w, name + "Text", rect, rect.h * 0.45f, &o->transform());
  if (!textId.empty())
    t->text = Kemb::KEMBLocalization::getString(textId);
  if (label)
    *label = t;
  return b;
}

GameObject* MakeAudio(engine::World& w, const std::string& name, const std::string& clip) {
  GameObject* o = w.CreateObject(name);
  o->AddComponent<engine::AudioSource>()->clip = clip;
  return o;
}

}  // namespace

GameContent GameContent::FromSettings(std::vector<Board> boards, const engine::Settings& settings) {
  GameContent c;
  c.boards = std::move(boards);
  c.rateUsUrl = settings.get("rate_us_url");
  c.moreGamesUrl = settings.get("more_games_url");
  c.shareSubject = settings.get("share_subject");
  c.shareText = settings.get("share_text");
  return c;
}

std::vector<engine::PrefabRef> MakeBoardTemplates(const std::vector<Board>& boards) {
  std::vector<engine::PrefabRef> out;
  out.reserve(boards.size());
  for (const Board& b : boards)
    out.push_back(BoardPrefab::Make(b, Templates::Bullet()));
  return out;
}

void BuildMenuScene(engine::World& w, const GameContent& content) {
  w.CreateObject("Adcontrol")->AddComponent<Kemb::Adcontrol>();
  MakeCamera(w);

  // Decoration: three mirrors in random looks.
  const std::vector<engine::Material> looks = {{"mirror_sky", {0.55f, 0.8f, 1.0f, 1}},
                                               {"mirror_gold", {1.0f, 0.82f, 0.35f, 1}},
                                               {"mirror_rose", {1.0f, 0.5f, 0.6f, 1}}};
  for (int i = 0; i < 3; ++i) {
    GameObject* deco = w.CreateObject("Decoration_" + std::to_string(i));
    deco->transform().setPosition({(static_cast<float>(i) - 1) * 2.6f, 0, 0.5f});
    deco->transform().setEulerAngles({0, 45.0f + 90.0f * static_cast<float>(i), 0});
    auto* mesh = deco->AddComponent<engine::MeshRenderer>();
    mesh->mesh = engine::MeshKind::Box;
    mesh->size = {1.8f, 0.2f, 0.16f};
    deco->AddComponent<MaterialChanger>()->build = looks;
  }

  GameObject* canvas = w.CreateObject("Canvas");
  engine::Transform* ui = &canvas->transform();
  auto* menu = w.CreateObject("MenuManager")->AddComponent<MenuManager>();
  menu->RateUsUrl = content.rateUsUrl;
  menu->MoreGamesURL = content.moreGamesUrl;
  menu->Subject = content.shareSubject;
  menu->Body = content.shareText;
  menu->m_title = MakeText(w, "Title", {0.05f, 0.78f, 0.9f, 0.1f}, 0.075f, ui, kTitle);
  menu->m_subTitle = MakeText(w, "SubTitle", {0.06f, 0.6f, 0.88f, 0.14f}, 0.03f, ui);
  menu->CurrentLevelText = MakeText(w, names::kLevelText, {0.05f, 0.33f, 0.9f, 0.05f}, 0.038f, ui);

  engine::UIButton* start =
      MakeButton(w, names::kStartButton, {0.25f, 0.2f, 0.5f, 0.1f}, kButton, 1, ui, &menu->m_start);
  start->AddListener([h = menu->handle<MenuManager>()] {
    if (h)
      h->LoadLevel();
  });
  struct Side {
    const char* name;
    const char* label;
    float x;
    void (MenuManager::*op)();
  };
  const Side sides[] = {{names::kRateUsButton, "rateus", 0.04f, &MenuManager::RateUs},
                        {names::kMoreGamesButton, "moregames", 0.36f, &MenuManager::MoreGames},
                        {names::kShareButton, "share", 0.68f, &MenuManager::ShareClick}};
  for (const Side& s : sides) {
    engine::UIText* label = nullptr;
    engine::UIButton* b =
        MakeButton(w, s.name, {s.x, 0.06f, 0.28f, 0.07f}, kButtonQuiet, 1, ui, &label, s.label);
    label->fontSize = 0.024f;
    b->AddListener([h = menu->handle<MenuManager>(), op = s.op] {
      if (h)
        (h.get()->*op)();
    });
  }
}

void BuildGameScene(engine::World& w, const std::vector<engine::PrefabRef>& boards) {
  MakeCamera(w);
  MakeAudio(w, "AudioManager", "click");
  MakeAudio(w, "AudioManager2", "explode");

  GameObject* canvas = w.CreateObject("Canvas");
  engine::Transform* ui = &canvas->transform();
  GameObject* managerObject = w.CreateObject("GameManager");
  auto* gm = managerObject->AddComponent<GameManager>();
  gm->Level = boards;
  auto call = [h = gm->handle<GameManager>()](void (GameManager::*op)()) {
    return [h, op] {
      if (h)
        (h.get()->*op)();
    };
  };

  gm->CurrentLevelText = MakeText(w, names::kLevelText, {0.22f, 0.91f, 0.56f, 0.06f}, 0.036f, ui);
  MakeButton(w, names::kMenuButton, {0.03f, 0.915f, 0.17f, 0.055f}, kButtonQuiet, 1, ui, nullptr, "menu")
      ->AddListener(call(&GameManager::Menu));
  MakeButton(w, names::kRestartButton, {0.8f, 0.915f, 0.17f, 0.055f}, kButtonQuiet, 1, ui, nullptr, "retry")
      ->AddListener(call(&GameManager::Reload));

  engine::UIButton* shoot = MakeButton(w, names::kShootButton, {0.28f, 0.125f, 0.44f, 0.075f},
                                       {0.9f, 0.35f, 0.25f, 1}, 1, ui, &gm->m_shoot);
  shoot->AddListener(call(&GameManager::Shoot));
  gm->ShootBtn = &shoot->gameObject();

  GameObject* win = w.CreateObject(names::kWinPanel, ui);
  win->setLayer(engine::kLayerUI);
  auto* panel = win->AddComponent<engine::UIPanel>();
  panel->rect = {0.08f, 0.3f, 0.84f, 0.4f};
  panel->color = {0.05f, 0.06f, 0.1f, 0.88f};
  panel->order = 10;
  gm->m_wintitle = MakeText(w, "WinTitle", {0.1f, 0.57f, 0.8f, 0.09f}, 0.06f, &win->transform(), kTitle);
  MakeButton(w, names::kNextButton, {0.2f, 0.44f, 0.6f, 0.09f}, kButton, 11, &win->transform(),
             &gm->m_nextmiss)
      ->AddListener(call(&GameManager::Reload));
  MakeButton(w, names::kWinMenuButton, {0.3f, 0.33f, 0.4f, 0.07f}, kButtonQuiet, 11, &win->transform(),
             nullptr, "menu")
      ->AddListener(call(&GameManager::Menu));
  gm->GameWinUI = win;
  win->SetActive(false);
}

void RegisterScenes(engine::World& world, const GameContent& content) {
  auto shared = std::make_shared<GameContent>(content);
  auto boards = std::make_shared<std::vector<engine::PrefabRef>>(MakeBoardTemplates(content.boards));
  world.RegisterScene(kSceneMenu, [shared](engine::World& w) { BuildMenuScene(w, *shared); });
  world.RegisterScene(kSceneGame, [boards](engine::World& w) { BuildGameScene(w, *boards); });
}

}  // namespace game
