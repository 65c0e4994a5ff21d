// Scene content of "Menu" and "Game": camera, sounds, overlay texts and buttons, managers.
#include "game/GameScenes.h"

#include <algorithm>
#include <functional>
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
#include "game/BoardCaption.h"
#include "game/BoardPrefab.h"
#include "game/BulletFlight.h"
#include "game/FirstBoardGuide.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/HintButton.h"
#include "game/HintMarker.h"
#include "game/LabelRow.h"
#include "game/LevelProgress.h"
#include "game/LevelSelect.h"
#include "game/MaterialChanger.h"
#include "game/MenuManager.h"
#include "game/PopIn.h"
#include "game/RetryPulse.h"
#include "game/SceneFade.h"
#include "game/SettingsPanel.h"
#include "game/Templates.h"
#include "game/Toast.h"
#include "game/UiBuild.h"
#include "game/WinPanelShow.h"
#include "sdk/Adcontrol.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KembAbout.h"
#include "sdk/KembConsentPanel.h"
#include "sdk/KembShare.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Rect;

using ui::AddModalPanel;
using ui::AddPressCatcher;
using ui::kButton;
using ui::kButtonQuiet;
using ui::kTitle;
using ui::MakeButton;
using ui::MakeText;

// Puts the camera at height 20 over the origin, turned 90 degrees about x so that it looks
// straight down: the scene is laid out in x and z, and y is height. The projection is
// orthographic, so orthographicSize sets how much of the board is seen and the height does not.
GameObject* MakeCamera(engine::World& w) {
  GameObject* cam = w.CreateObject("Main Camera");
  cam->setTag(kTagMainCamera);
  cam->transform().setPositionAndRotation({0, 20, 0}, engine::Quat::Euler(90, 0, 0));
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->orthographicSize = 8;
  return cam;
}

// The object's name is the key by which components find the sound: GameManager::Start looks up
// "AudioShoot" with World::Find and plays whatever clip sits there. Renaming an object here
// silences its sound without an error, because the lookup there just finds nothing.
GameObject* MakeAudio(engine::World& w, const std::string& name, const std::string& clip) {
  GameObject* o = w.CreateObject(name);
  o->AddComponent<engine::AudioSource>()->clip = clip;
  return o;
}

}  // namespace

// The board list is taken by value and moved into the result, so a caller that passes a temporary
// or moves its own list in pays for no copy of the boards. The links and share texts are read
// once, here; a later change of the settings does not reach a GameContent already made.
GameContent GameContent::FromSettings(std::vector<Board> boards, const engine::Settings& settings) {
  GameContent c;
  c.boards = std::move(boards);
  c.rateUsUrl = settings.get("rate_us_url");
  c.moreGamesUrl = settings.get("more_games_url");
  c.shareSubject = settings.get("share_subject");
  c.shareText = settings.get("share_text");
  c.privacyUrl = settings.get("privacy_url");
  return c;
}

// Keeps the order of the boards: template N is board N. GameManager::BoardIndexFor, the level
// select's titles and the stored stars use that same index, so sorting or skipping entries here
// would pair a board with another one's title and stars.
std::vector<engine::PrefabRef> MakeBoardTemplates(const std::vector<Board>& boards) {
  std::vector<engine::PrefabRef> out;
  out.reserve(boards.size());
  for (const Board& b : boards)
    out.push_back(BoardPrefab::Make(b, Templates::Bullet()));
  return out;
}

namespace {

// A full-screen panel of the camera's background colour that fades the new scene in.
void AddFade(engine::World& w, engine::Transform* ui) {
  GameObject* o = w.CreateObject(names::kFade, ui);
  o->setLayer(engine::kLayerUI);
  auto* p = o->AddComponent<engine::UIPanel>();
  p->rect = {0, 0, 1, 1};
  // Read from a default-constructed Camera. It matches the scene's camera because MakeCamera
  // leaves the background at its default; a colour set there has to be set here as well, or the
  // fade starts from a different colour.
  p->color = engine::Camera{}.background;
  p->order = ui::kFadeOrder;
  // The panel covers the whole screen, so it must not be a target for presses, or it would keep
  // them from the buttons below.
  p->raycastTarget = false;
  o->AddComponent<SceneFade>();
}

// A shade over the whole scene under a panel shown on top of it (at `order`, below the panel's).
void AddDim(engine::World& w, GameObject& panel, int order) {
  // A child of the panel, so it shows and hides together with it and needs no handling of its own.
  // Its name is derived from the panel's.
  GameObject* dim = w.CreateObject(panel.name() + "Dim", &panel.transform());
  dim->setLayer(engine::kLayerUI);
  auto* shade = dim->AddComponent<engine::UIPanel>();
  // Rects are fractions of the whole screen, also for a child: 0, 0, 1, 1 covers the screen
  // although the parent panel is smaller. Moving a panel therefore means moving the rects of its
  // texts and buttons too.
  shade->rect = {0, 0, 1, 1};
  shade->color = {0, 0, 0, 0.55f};
  shade->order = order;
  // The shade is for the eye only. Holding presses back is the job of the press catcher, which
  // both callers add to the panel just before they call this.
  shade->raycastTarget = false;
}

// A toast: a dark pill with a text, hidden until shown.
Toast* AddToast(engine::World& w, engine::Transform* ui, Rect rect) {
  GameObject* o = w.CreateObject(names::kToast, ui);
  o->setLayer(engine::kLayerUI);
  auto* p = o->AddComponent<engine::UIPanel>();
  p->rect = rect;
  p->color = {0.02f, 0.02f, 0.04f, 1};
  p->order = ui::kToastOrder;  // above every panel
  p->raycastTarget = false;
  // The text is inset by 0.03 on either side: in the menu's toast, which is 0.88 wide from x 0.06,
  // it runs from 0.09 and is 0.82 wide.
  MakeText(w, "ToastText", {rect.x + 0.03f, rect.y, rect.w - 0.06f, rect.h}, 0.026f, &o->transform());
  auto* t = o->AddComponent<Toast>();
  o->SetActive(false);
  return t;
}

// The SDK's About panel: app name and version, privacy page, feedback mail, share, close.
Kemb::KembAbout* AddAboutPanel(engine::World& w, engine::Transform* ui) {
  // Above the menu's Rate us / More games / Share row, Close clear of the bottom edge.
  const Rect body{0.08f, 0.27f, 0.84f, 0.56f};
  // The panel only gets its widgets here; KembAbout receives them as handles, so each widget has
  // to exist before its field is set.
  GameObject* o = AddModalPanel(w, ui, names::kAboutPanel, body);
  auto* about = o->AddComponent<Kemb::KembAbout>();
  about->appNameText =
      MakeText(w, "AboutAppName", {0.1f, 0.725f, 0.8f, 0.08f}, 0.055f, &o->transform(), kTitle, "appname")
          ->handle<engine::UIText>();
  about->appVersionText = MakeText(w, "AboutVersion", {0.1f, 0.68f, 0.8f, 0.04f}, 0.026f, &o->transform(),
                                   {0.75f, 0.78f, 0.85f, 1})
                              ->handle<engine::UIText>();
  // One column of buttons that differ in height, name, label and colour. The rows are 0.08 apart
  // and 0.07 high, which leaves a gap of 0.01; the lowest starts at 0.355, just over the top of
  // Close at 0.29 + 0.055 = 0.345. A further row needs the panel body and Close moved as well.
  auto button = [&](const char* name, float y, const std::string& textId, Color color) {
    return MakeButton(w, name, {0.18f, y, 0.64f, 0.07f}, color, 21, &o->transform(), nullptr, textId);
  };
  about->privacyButton =
      button(names::kAboutPrivacyButton, 0.595f, "Privacy", kButtonQuiet)->handle<engine::UIButton>();
  about->feedbackButton =
      button(names::kAboutFeedbackButton, 0.515f, "Feedback", kButtonQuiet)->handle<engine::UIButton>();
  engine::UIButton* share = button(names::kAboutShareButton, 0.435f, "share", kButtonQuiet);
  // KembShare sits on the button's own object. BuildMenuScene later adds a listener to this same
  // button for the toast, so the share itself and its message are set up in two places.
  share->gameObject().AddComponent<Kemb::KembShare>();
  about->shareButton = share->handle<engine::UIButton>();
  about->consentButton =
      button(names::kAboutConsentButton, 0.355f, "", kButtonQuiet)->handle<engine::UIButton>();
  engine::UIButton* close = MakeButton(w, names::kAboutCloseButton, {0.3f, 0.29f, 0.4f, 0.055f}, kButton, 21,
                                       &o->transform(), nullptr, "close");
  about->closeButton = close->handle<engine::UIButton>();
  o->SetActive(false);
  return about;
}

// The one-time question about sharing play statistics: a modal card over the dimmed menu (the
// title above stays readable through the dim), taking every press until Yes or No is pressed.
void AddConsentPanel(engine::World& w, engine::Transform* ui) {
  // Unlike the About panel and the level select, this one is not set inactive here, and no handle
  // to it goes back to the menu: from here on KembConsentPanel has it to itself.
  GameObject* o = AddModalPanel(w, ui, names::kConsentPanel, {0.07f, 0.37f, 0.86f, 0.26f});
  auto* panel = o->AddComponent<Kemb::KembConsentPanel>();
  panel->questionText = MakeText(w, "ConsentQuestion", {0.11f, 0.49f, 0.78f, 0.11f}, 0.032f, &o->transform())
                            ->handle<engine::UIText>();
  panel->yesButton = MakeButton(w, names::kConsentYesButton, {0.13f, 0.4f, 0.34f, 0.07f}, kButton,
                                ui::kPanelOrder + 1, &o->transform(), nullptr)
                         ->handle<engine::UIButton>();
  panel->noButton = MakeButton(w, names::kConsentNoButton, {0.53f, 0.4f, 0.34f, 0.07f}, kButtonQuiet,
                               ui::kPanelOrder + 1, &o->transform(), nullptr)
                        ->handle<engine::UIButton>();
}

// The level select: heading, how far the player got, two columns of board entries, page
// buttons and close, over a dimmed menu that takes no press while it shows.
LevelSelect* AddLevelSelect(engine::World& w, engine::Transform* ui, const GameContent& content) {
  GameObject* o = AddModalPanel(w, ui, names::kLevelSelect, ui::kMenuPanelBody);
  auto* select = o->AddComponent<LevelSelect>();
  for (const Board& b : content.boards) {
    // Both title lists are filled in one pass and so have the same length and order; an index into
    // either is a board index, the same one bestStars takes.
    select->titles.push_back(b.title);
    select->titlesZh.push_back(b.titleZh);
  }
  // A function rather than a copied list, so that the stars are looked up when they are asked for
  // and a win or a reset since the scene was built is taken into account.
  select->bestStars = [](size_t index) { return LevelProgress::Stars(index); };
  select->heading =
      MakeText(w, "LevelSelectTitle", {0.08f, 0.81f, 0.84f, 0.06f}, 0.045f, &o->transform(), kTitle)
          ->handle<engine::UIText>();
  select->reachedText = MakeText(w, "LevelSelectReached", {0.08f, 0.77f, 0.84f, 0.035f}, 0.024f,
                                 &o->transform(), {0.75f, 0.78f, 0.85f, 1})
                            ->handle<engine::UIText>();
  // The listeners below hold this handle instead of the raw pointer. It reads as empty once the
  // component is gone, and a press that still arrives then does nothing.
  const auto h = select->handle<LevelSelect>();
  for (int slot = 0; slot < LevelSelect::kPerPage; ++slot) {
    // Slots run left to right, then down. With two columns, slot 3 is column 1 in row 1, so its
    // entry starts at x 0.08 + 0.43 = 0.51 and y 0.68 - 0.087 = 0.593. The steps are a little
    // larger than an entry (0.41 by 0.075), which makes the gaps of 0.02 and 0.012.
    const int column = slot % LevelSelect::kColumns, row = slot / LevelSelect::kColumns;
    const Rect r{0.08f + 0.43f * static_cast<float>(column), 0.68f - 0.087f * static_cast<float>(row), 0.41f,
                 0.075f};
    engine::Handle<engine::UIText> name;  // number and name; a small mark beside it says won or not
    engine::UIButton* b = MakeButton(w, names::LevelEntry(slot), r, kButton, 21, &o->transform(), &name);
    // The entry passes on its slot on the page, not a board index: the same buttons serve every
    // page, so which board is meant depends on the page shown. The slot is captured by value
    // because the loop variable is gone by the time of the press.
    b->AddListener([h, slot] {
      if (h)
        h->PickSlot(slot);
    });
    // Name on the left, the mark right-aligned with a margin to the edge, a gap between them.
    name->rect = {r.x + 0.015f, r.y, r.w * 0.6f, r.h};
    name->fontSize = LevelSelect::kNameSize;
    name->align = engine::TextAlign::Left;
    // In an entry 0.41 wide the name ends 0.261 from the left edge and the mark begins at about
    // 0.279, so the two do not touch; the mark ends at 96% of the width, about 0.016 short of the
    // right edge.
    engine::UIText* mark =
        MakeText(w, names::LevelEntry(slot) + "Mark", {r.x + r.w * 0.68f, r.y, r.w * 0.28f, r.h},
                 LevelSelect::kMarkSize, &b->gameObject().transform(), {0.9f, 0.95f, 0.9f, 1});
    mark->align = engine::TextAlign::Right;
    // Pushed in slot order, so entry N of this list is the button that reports slot N.
    select->entries.push_back({b->handle<engine::UIButton>(), name, mark->handle<engine::UIText>()});
  }
  // The bottom row shares one line: previous page 0.08 to 0.33, page text 0.35 to 0.47, next page
  // 0.49 to 0.69, close 0.71 to 0.92, with gaps of 0.02. Widening one of them means shifting its
  // neighbours.
  engine::UIButton* prev = MakeButton(w, names::kLevelPrevButton, {0.08f, 0.135f, 0.25f, 0.065f},
                                      kButtonQuiet, 21, &o->transform(), nullptr, "prevpage");
  prev->AddListener([h] {
    if (h)
      h->TurnPage(-1);
  });
  select->previousPage = prev->handle<engine::UIButton>();
  select->pageText = MakeText(w, "LevelPageText", {0.35f, 0.135f, 0.12f, 0.065f}, 0.026f, &o->transform())
                         ->handle<engine::UIText>();
  engine::UIButton* next = MakeButton(w, names::kLevelNextButton, {0.49f, 0.135f, 0.2f, 0.065f}, kButtonQuiet,
                                      21, &o->transform(), nullptr, "nextpage");
  next->AddListener([h] {
    if (h)
      h->TurnPage(1);
  });
  select->nextPage = next->handle<engine::UIButton>();
  MakeButton(w, names::kLevelCloseButton, {0.71f, 0.135f, 0.21f, 0.065f}, kButton, 21, &o->transform(),
             nullptr, "close")
      ->AddListener([h] {
        if (h)
          h->Close();
      });
  o->SetActive(false);
  return select;
}

// "Every board cleared": shown after the last board's win, before play goes on at board 1.
GameObject* AddAllCleared(engine::World& w, engine::Transform* ui, const std::function<void()>& playOn) {
  // Built by hand with its own draw orders: the shade at 11, the panel at 12 and the button at 13,
  // each one above the matching part of the win panel (9, 10 and 11).
  GameObject* o = w.CreateObject(names::kAllCleared, ui);
  o->setLayer(engine::kLayerUI);
  auto* panel = o->AddComponent<engine::UIPanel>();
  panel->rect = {0.06f, 0.28f, 0.88f, 0.44f};
  panel->color = {0.06f, 0.09f, 0.08f, 0.95f};
  panel->order = 12;
  AddPressCatcher(w, *o, panel->rect, 12);
  AddDim(w, *o, 11);
  MakeText(w, "AllClearedTitle", {0.1f, 0.59f, 0.8f, 0.08f}, 0.05f, &o->transform(), kTitle, "allcleared");
  MakeText(w, "AllClearedText", {0.1f, 0.47f, 0.8f, 0.1f}, 0.027f, &o->transform(), {1, 1, 1, 1},
           "allclearedtext");
  // Reloading is enough to get back to the first board. GameWin has already stored the next index,
  // and BoardIndexFor wraps it: with 20 boards the last is played at index 19, 20 is stored, and
  // 20 % 20 gives 0.
  MakeButton(w, names::kPlayOnButton, {0.2f, 0.33f, 0.6f, 0.09f}, kButton, 13, &o->transform(), nullptr,
             "playon")
      ->AddListener(playOn);
  o->AddComponent<PopIn>()->fromScale = 0.7f;
  o->SetActive(false);
  return o;
}

}  // namespace

// The menu manager is created before the widgets, because its fields are filled and its handle is
// captured by listeners as they are made. The panels follow, each passed to it as a handle once
// built.
void BuildMenuScene(engine::World& w, const GameContent& content) {
  w.CreateObject("Adcontrol")->AddComponent<Kemb::Adcontrol>();
  MakeCamera(w);
  MakeAudio(w, "AudioButton", "button");

  // Decoration: three mirrors in random looks.
  const std::vector<engine::Material> looks = {{"mirror_sky", {0.55f, 0.8f, 1.0f, 1}},
                                               {"mirror_gold", {1.0f, 0.82f, 0.35f, 1}},
                                               {"mirror_rose", {1.0f, 0.5f, 0.6f, 1}}};
  // Places the three at x -2.6, 0 and 2.6, turned by 45, 135 and 225 degrees, so that neighbours
  // lean in opposite ways. Each gets the full list of looks, and its MaterialChanger picks from
  // it.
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
  menu->PrivacyUrl = content.privacyUrl;
  menu->m_title = engine::HandleOf(MakeText(w, "Title", {0.05f, 0.78f, 0.9f, 0.1f}, 0.075f, ui, kTitle));
  menu->m_subTitle = engine::HandleOf(MakeText(w, "SubTitle", {0.06f, 0.64f, 0.88f, 0.12f}, 0.03f, ui));
  menu->CurrentLevelText =
      engine::HandleOf(MakeText(w, names::kLevelText, {0.05f, 0.435f, 0.9f, 0.05f}, 0.038f, ui));
  menu->starsText =
      engine::HandleOf(MakeText(w, names::kMenuStarsText, {0.05f, 0.392f, 0.9f, 0.038f}, 0.028f, ui, kTitle));

  // Every button lies clear of the banner strips at the top and the bottom of the screen.
  engine::UIButton* start =
      MakeButton(w, names::kStartButton, {0.25f, 0.28f, 0.5f, 0.1f}, kButton, 1, ui, &menu->m_start);
  start->AddListener([h = menu->handle<MenuManager>()] {
    if (h)
      h->LoadLevel();
  });
  // One row of the table below: object name, text id, place and the operation to call. A member
  // function pointer fits any MenuManager method that takes nothing and returns nothing.
  struct Side {
    const char* name;
    const char* label;
    Rect rect;
    void (MenuManager::*op)();
  };
  // Two rows of three, under Start, whose lower edge is at 0.28. The columns are 0.28 wide with
  // 0.04 between them and at both screen edges: 4 * 0.04 + 3 * 0.28 = 1.
  const Side sides[] = {
      {names::kRateUsButton, "rateus", {0.04f, 0.17f, 0.28f, 0.075f}, &MenuManager::RateUs},
      {names::kMoreGamesButton, "moregames", {0.36f, 0.17f, 0.28f, 0.075f}, &MenuManager::MoreGames},
      {names::kShareButton, "share", {0.68f, 0.17f, 0.28f, 0.075f}, &MenuManager::ShareClick},
      {names::kLevelsButton, "levels", {0.04f, 0.1f, 0.28f, 0.055f}, &MenuManager::Levels},
      {names::kSettingsButton, "settings", {0.36f, 0.1f, 0.28f, 0.055f}, &MenuManager::Settings},
      {names::kAboutButton, "about", {0.68f, 0.1f, 0.28f, 0.055f}, &MenuManager::About}};
  for (const Side& s : sides) {
    engine::Handle<engine::UIText> label;
    engine::UIButton* b = MakeButton(w, s.name, s.rect, kButtonQuiet, 1, ui, &label, s.label);
    // The same size for all six labels, in place of whatever size MakeButton gave each, so the
    // rows look even.
    label->fontSize = 0.026f;
    // The operation is copied into the listener. Capturing s by reference would leave it pointing
    // into the local table, which is gone once the scene is built.
    b->AddListener([h = menu->handle<MenuManager>(), op = s.op] {
      if (h)
        (h.get()->*op)();
    });
  }
  menu->levelSelect = AddLevelSelect(w, ui, content)->handle<LevelSelect>();
  const size_t boardCount = content.boards.size();
  // Asked for anew at each call, so the total follows wins and a progress reset, whereas the
  // maximum below is fixed for the scene. The board count is captured by value, so the function
  // does not depend on content.
  menu->starsTotal = [boardCount] { return LevelProgress::TotalStars(boardCount); };
  // Boards past kMaxBoardsWithStars add nothing to the maximum. Compared as size_t first and
  // narrowed to int after the cap.
  menu->starsMax =
      static_cast<int>(std::min(boardCount, LevelProgress::kMaxBoardsWithStars)) * LevelProgress::kMaxStars;
  menu->about = AddAboutPanel(w, ui)->handle<Kemb::KembAbout>();
  SettingsPanel* settings = SettingsPanel::Build(w, ui);
  // The settings panel calls back into the menu this way, so that the menu can react to the reset.
  settings->afterReset = [h = menu->handle<MenuManager>()] {
    if (h)
      h->ProgressReset();
  };
  menu->settings = settings->handle<SettingsPanel>();
  AddConsentPanel(w, ui);
  menu->toast = AddToast(w, ui, {0.06f, 0.47f, 0.88f, 0.09f})->handle<Toast>();
  // The About panel's Share says what it did, as the menu's does (the toast shows above the panel).
  if (engine::UIButton* share = menu->about->shareButton.get())
    share->AddListener([h = menu->handle<MenuManager>()] {
      // Both the menu and its toast are looked up at the time of the press, and either one missing
      // just means no message. The text is fetched then too, so it is in the language set at that
      // moment.
      if (h)
        if (Toast* t = h->toast.get())
          t->Show(Kemb::KEMBLocalization::getString("sharedtoast"));
    });
  AddFade(w, ui);
}

// Runs anew on each load of the scene: the first start, Retry and the next board alike. It places
// no board itself; it hands over the templates, and GameManager::Start creates the one for the
// stored level.
void BuildGameScene(engine::World& w, const std::vector<engine::PrefabRef>& boards) {
  // First, so that the bullets have flown before the other components of the frame look.
  w.CreateObject("BulletFlight")->AddComponent<BulletFlight>();
  MakeCamera(w);
  MakeAudio(w, "AudioManager", "click");
  MakeAudio(w, "AudioManager2", "explode");
  MakeAudio(w, "AudioShoot", "shoot");
  MakeAudio(w, "AudioRicochet", "ricochet");
  MakeAudio(w, "AudioWin", "win");
  MakeAudio(w, "AudioButton", "button");

  GameObject* canvas = w.CreateObject("Canvas");
  engine::Transform* ui = &canvas->transform();
  // Created before the widgets so that its handles can be filled as they are made. They have to be
  // set by the time GameManager::Start runs, since it writes the texts and hides the shoot button
  // through them; a handle left empty is skipped there without a message.
  GameObject* managerObject = w.CreateObject("GameManager");
  auto* gm = managerObject->AddComponent<GameManager>();
  gm->Level = boards;
  // Makes a button listener from a GameManager operation. The returned function carries its own
  // copies of the handle and the operation, so it stays valid after this function has returned,
  // and it does nothing once the manager is gone.
  auto call = [h = gm->handle<GameManager>()](void (GameManager::*op)()) {
    return [h, op] {
      if (h)
        (h.get()->*op)();
    };
  };

  // The top bar sits below a top banner's strip; the board is fitted between it and the shoot
  // button (see BoardFrame).
  gm->CurrentLevelText =
      engine::HandleOf(MakeText(w, names::kLevelText, {0.22f, 0.872f, 0.56f, 0.042f}, 0.034f, ui));
  MakeText(w, names::kBoardCaption, {0.22f, 0.842f, 0.56f, 0.03f}, 0.021f, ui, ui::kDimText)
      ->gameObject()
      .AddComponent<BoardCaption>();
  MakeButton(w, names::kMenuButton, {0.03f, 0.85f, 0.17f, 0.055f}, kButtonQuiet, 1, ui, nullptr, "menu")
      ->AddListener(call(&GameManager::Menu));
  engine::UIButton* retry = MakeButton(w, names::kRestartButton, {0.8f, 0.85f, 0.17f, 0.055f}, kButtonQuiet,
                                       1, ui, nullptr, "retry");
  // The same operation serves Retry and the way to the next board: Start reads the stored level
  // again, and that changes only in GameWin. Before a win, a reload therefore brings the same
  // board with no turns counted.
  retry->AddListener(call(&GameManager::Reload));
  retry->gameObject().AddComponent<RetryPulse>();

  // The row of Hint, Shoot and Undo: one label size over the three (LabelRow).
  auto* row = w.CreateObject("BoardButtonRow")->AddComponent<LabelRow>();
  // The row is Hint from 0.03 to 0.3, Shoot from 0.32 to 0.68 and Undo from 0.7 to 0.97.
  // MakeButton passes the label out through its last argument here, and GameManager::Start fills
  // in the text.
  engine::UIButton* shoot = MakeButton(w, names::kShootButton, {0.32f, 0.125f, 0.36f, 0.075f},
                                       {0.9f, 0.35f, 0.25f, 1}, 1, ui, &gm->m_shoot);
  shoot->AddListener(call(&GameManager::Shoot));
  shoot->gameObject().AddComponent<PopIn>();
  // GameManager::Start sets this object inactive, so the button is not there to press when the
  // board begins.
  gm->ShootBtn = shoot->gameObject().handle();
  // Has to come after MakeButton, which fills the handle. The row is complete only when the hint
  // button's label is added further down.
  row->Add(gm->m_shoot.get());
  // Undo beside the shoot button, and the count of presses against the par under that row.
  engine::Handle<engine::UIText> undoLabel;
  engine::UIButton* undo = MakeButton(w, names::kUndoButton, {0.7f, 0.125f, 0.27f, 0.075f}, kButtonQuiet, 1,
                                      ui, &undoLabel, "undo");
  row->Add(undoLabel.get());
  undo->AddListener(call(&GameManager::Undo));
  // Update looks for the UIButton on this object in each frame and lets it be pressed only while
  // the game runs and there is a press to take back.
  gm->UndoBtn = undo->gameObject().handle();
  gm->TurnsText =
      engine::HandleOf(MakeText(w, names::kTurnsText, {0.1f, 0.09f, 0.8f, 0.03f}, 0.021f, ui, ui::kDimText));

  GameObject* win = w.CreateObject(names::kWinPanel, ui);
  win->setLayer(engine::kLayerUI);
  auto* panel = win->AddComponent<engine::UIPanel>();
  panel->rect = {0.08f, 0.3f, 0.84f, 0.4f};
  panel->color = {0.05f, 0.06f, 0.1f, 0.97f};
  // Draw orders of the win panel: shade 9, panel and press catcher 10, buttons 11. The shade has
  // to stay below the panel and the buttons above it.
  panel->order = 10;
  AddPressCatcher(w, *win, panel->rect, 10);
  AddDim(w, *win, 9);
  gm->m_wintitle =
      engine::HandleOf(MakeText(w, "WinTitle", {0.1f, 0.6f, 0.8f, 0.08f}, 0.06f, &win->transform(), kTitle));
  // GameWin writes the stars before it shows the panel, so the panel never appears with the line
  // still to be filled.
  gm->WinStarsText = engine::HandleOf(
      MakeText(w, names::kWinStarsText, {0.1f, 0.55f, 0.8f, 0.045f}, 0.036f, &win->transform(), kTitle));
  // Goes to Next and not straight to Reload, because after the last board Next puts the "every
  // board cleared" panel in between.
  MakeButton(w, names::kNextButton, {0.2f, 0.425f, 0.6f, 0.085f}, kButton, 11, &win->transform(),
             &gm->m_nextmiss)
      ->AddListener(call(&GameManager::Next));
  MakeButton(w, names::kWinMenuButton, {0.3f, 0.33f, 0.4f, 0.07f}, kButtonQuiet, 11, &win->transform(),
             nullptr, "menu")
      ->AddListener(call(&GameManager::Menu));
  win->AddComponent<PopIn>()->fromScale = 0.7f;
  auto* show = win->AddComponent<WinPanelShow>();
  show->retry = retry->handle<engine::UIButton>();
  show->title = gm->m_wintitle;
  gm->GameWinUI = win->handle();
  // Hidden only after its parts and handles are in place; GameWin switches it on.
  win->SetActive(false);
  gm->AllClearedUI = AddAllCleared(w, ui, call(&GameManager::Reload))->handle();

  // The first board of a fresh install shows which mirror to press.
  GameObject* guideObject = w.CreateObject(names::kGuide);
  auto* guide = guideObject->AddComponent<FirstBoardGuide>();
  // The line belongs to the canvas and not to the guide's object, which is why the guide needs a
  // handle to hide it. At y 0.205 it sits just above the button row, which ends at 0.125 + 0.075 =
  // 0.2.
  guide->text = engine::HandleOf(MakeText(w, "GuideText", {0.04f, 0.205f, 0.92f, 0.034f}, 0.026f, ui,
                                          {0.55f, 1.0f, 0.75f, 1}, "guidepress"));

  // Hint: a rewarded video, then the solver's next press outlined on the board.
  GameObject* markerObject = w.CreateObject(names::kHintMarker);
  // An object of its own outside the canvas, since it marks a place on the board. It is made
  // before the hint button, whose component needs the handle.
  auto* marker = markerObject->AddComponent<HintMarker>();
  engine::Handle<engine::UIText> hintLabel;
  engine::UIButton* hint =
      MakeButton(w, names::kHintButton, {0.03f, 0.125f, 0.27f, 0.075f}, kButtonQuiet, 1, ui, &hintLabel);
  row->Add(hintLabel.get());
  auto* hinter = hint->gameObject().AddComponent<HintButton>();
  hinter->label = hintLabel;
  hinter->marker = marker->handle<HintMarker>();
  hint->AddListener([h = hinter->handle<HintButton>()] {
    if (h)
      h->Press();
  });
  AddFade(w, ui);
}

// The world keeps the two builders and runs them at each load, long after this call, so they must
// not refer to the caller's content. Each holds a shared pointer to a copy instead, and copying a
// builder copies just that pointer.
void RegisterScenes(engine::World& world, const GameContent& content) {
  auto shared = std::make_shared<GameContent>(content);
  // The templates are built once here and used for every load of the game scene, so a retry does
  // not make them again. Boards changed after this call have no effect.
  auto boards = std::make_shared<std::vector<engine::PrefabRef>>(MakeBoardTemplates(content.boards));
  world.RegisterScene(kSceneMenu, [shared](engine::World& w) { BuildMenuScene(w, *shared); });
  world.RegisterScene(kSceneGame, [boards](engine::World& w) { BuildGameScene(w, *boards); });
}

}  // namespace game
