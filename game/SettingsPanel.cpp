// Settings panel: layout, the controls' handlers and the labels that show what is stored.
#include "game/SettingsPanel.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/GameScenes.h"
#include "game/LevelProgress.h"
#include "game/PlayerSettings.h"
#include "game/UiBuild.h"
#include "sdk/KEMBConsent.h"
#include "sdk/KEMBLocalization.h"

namespace game {

namespace {

using engine::Rect;

// Rows of the panel, from the top: a label on the left, its control on the right.
constexpr float kRowTop = 0.725f;
// Larger than kRowHeight by 0.01, which is the gap between neighbouring rows.
constexpr float kRowStep = 0.07f;
constexpr float kRowHeight = 0.06f;

// Gives the lower edge of a row, as y grows upwards: row 0 lies at 0.725 and row 4 at 0.725 - 4 *
// 0.07 = 0.445.
float RowY(int row) {
  return kRowTop - kRowStep * static_cast<float>(row);
}

// Looks the string up at the time of the call, so labels filled through it must be refilled after
// a language switch; Refresh does that.
std::string Text(const std::string& id) {
  return Kemb::KEMBLocalization::getString(id);
}

// Marks a choice as on or off by colour alone; the button stays pressable either way.
void Paint(const engine::Handle<engine::UIButton>& button, bool on) {
  if (engine::UIButton* b = button.get())
    b->color = on ? ui::kButton : ui::kButtonQuiet;
}

}  // namespace

// Creates the controls first, then the confirmation as a child, then subscribes to the settings
// and fills the labels. The object is hidden last, and the returned component belongs to it.
SettingsPanel* SettingsPanel::Build(engine::World& w, engine::Transform* ui) {
  using ui::MakeButton;
  using ui::MakeText;
  // One above the panel's own order; the confirmation's buttons use the same offset from
  // kConfirmOrder.
  const int order = ui::kPanelOrder + 1;
  engine::GameObject* o = ui::AddModalPanel(w, ui, names::kSettingsPanel, ui::kMenuPanelBody);
  engine::Transform* t = &o->transform();
  auto* panel = o->AddComponent<SettingsPanel>();
  const auto h = panel->handle<SettingsPanel>();
  // Wraps an operation as a button listener. It holds a handle instead of a pointer, so a press
  // does nothing once the panel is gone.
  auto call = [h](auto op) {
    return [h, op] {
      if (SettingsPanel* p = h.get())
        op(*p);
    };
  };

  MakeText(w, "SettingsTitle", {0.08f, 0.8f, 0.84f, 0.065f}, 0.045f, t, ui::kTitle, "settings");
  const char* const rowLabels[] = {"sound", "volume", "fullscreen", "language", "analytics"};
  // The row numbers here must match those given to `at` below, or a label ends up beside the wrong
  // control.
  for (int row = 0; row < 5; ++row) {
    engine::UIText* label =
        MakeText(w, std::string("SettingsLabel_") + rowLabels[row], {0.09f, RowY(row), 0.4f, kRowHeight},
                 0.028f, t, {1, 1, 1, 1}, rowLabels[row]);
    label->align = engine::TextAlign::Left;
  }
  // The y of 0 is a placeholder that `at` replaces with the row's y.
  const Rect control{0.52f, 0, 0.38f, kRowHeight};
  auto at = [&](Rect r, int row) {
    r.y = RowY(row);
    return r;
  };

  // The handle to this button's text is kept in the panel, because its wording depends on the
  // stored value and Refresh writes it.
  engine::UIButton* sound =
      MakeButton(w, names::kSettingsSound, at(control, 0), ui::kButton, order, t, &panel->soundText);
  sound->AddListener(call([](SettingsPanel& p) { p.ToggleSound(); }));
  panel->soundButton = sound->handle<engine::UIButton>();

  // Volume shares one row among three elements: down from 0.52 to 0.62, the value from 0.63 to
  // 0.79, and up from 0.8 to 0.9.
  engine::UIButton* down = MakeButton(w, names::kSettingsVolumeDown, at({0.52f, 0, 0.1f, kRowHeight}, 1),
                                      ui::kButtonQuiet, order, t, nullptr, "volumedown");
  down->AddListener(call([](SettingsPanel& p) { p.StepVolume(-1); }));
  panel->volumeDown = down->handle<engine::UIButton>();
  panel->volumeText =
      engine::HandleOf(MakeText(w, "SettingsVolumeValue", at({0.63f, 0, 0.16f, kRowHeight}, 1), 0.028f, t));
  engine::UIButton* up = MakeButton(w, names::kSettingsVolumeUp, at({0.8f, 0, 0.1f, kRowHeight}, 1),
                                    ui::kButtonQuiet, order, t, nullptr, "volumeup");
  up->AddListener(call([](SettingsPanel& p) { p.StepVolume(1); }));
  panel->volumeUp = up->handle<engine::UIButton>();

  engine::UIButton* full = MakeButton(w, names::kSettingsFullscreen, at(control, 2), ui::kButtonQuiet, order,
                                      t, &panel->fullscreenText);
  full->AddListener(call([](SettingsPanel& p) { p.ToggleFullscreen(); }));
  panel->fullscreenButton = full->handle<engine::UIButton>();

  // The two language buttons split the control column: 0.52 to 0.705 and 0.715 to 0.9, with a gap
  // of 0.01.
  engine::UIButton* en = MakeButton(w, names::kSettingsEnglish, at({0.52f, 0, 0.185f, kRowHeight}, 3),
                                    ui::kButtonQuiet, order, t, nullptr, "langen");
  en->AddListener(call([](SettingsPanel& p) { p.SetLanguage("en"); }));
  panel->englishButton = en->handle<engine::UIButton>();
  engine::UIButton* zh = MakeButton(w, names::kSettingsChinese, at({0.715f, 0, 0.185f, kRowHeight}, 3),
                                    ui::kButtonQuiet, order, t, nullptr, "langzh");
  zh->AddListener(call([](SettingsPanel& p) { p.SetLanguage("zh"); }));
  panel->chineseButton = zh->handle<engine::UIButton>();

  engine::UIButton* consent = MakeButton(w, names::kSettingsAnalytics, at(control, 4), ui::kButtonQuiet,
                                         order, t, &panel->analyticsText);
  consent->AddListener(call([](SettingsPanel& p) { p.ToggleAnalytics(); }));
  panel->analyticsButton = consent->handle<engine::UIButton>();

  MakeText(w, "SettingsKeysTitle", {0.09f, 0.39f, 0.82f, 0.04f}, 0.026f, t, ui::kTitle, "keys")->align =
      engine::TextAlign::Left;
  engine::UIText* keys =
      MakeText(w, "SettingsKeys", {0.09f, 0.215f, 0.82f, 0.175f}, 0.021f, t, ui::kDimText, "keylist");
  keys->align = engine::TextAlign::Left;

  MakeButton(w, names::kSettingsReset, {0.09f, 0.135f, 0.42f, 0.065f}, ui::kButtonDanger, order, t, nullptr,
             "resetprogress")
      ->AddListener(call([](SettingsPanel& p) { p.AskReset(); }));
  MakeButton(w, names::kSettingsClose, {0.56f, 0.135f, 0.34f, 0.065f}, ui::kButton, order, t, nullptr,
             "close")
      ->AddListener(call([](SettingsPanel& p) { p.Close(); }));

  // The confirmation: a smaller panel over this one.
  const int confirmOrder = ui::kConfirmOrder + 1;
  // Being a child of the panel, the confirmation disappears from view along with it, yet keeps its
  // own active flag.
  engine::GameObject* c =
      ui::AddModalPanel(w, t, names::kResetConfirm, {0.1f, 0.36f, 0.8f, 0.28f}, ui::kConfirmOrder);
  engine::Transform* ct = &c->transform();
  MakeText(w, "ResetConfirmTitle", {0.14f, 0.55f, 0.72f, 0.06f}, 0.036f, ct, ui::kTitle, "resetask");
  MakeText(w, "ResetConfirmText", {0.14f, 0.465f, 0.72f, 0.08f}, 0.022f, ct, ui::kDimText, "resettext");
  MakeButton(w, names::kResetYes, {0.14f, 0.385f, 0.34f, 0.065f}, ui::kButtonDanger, confirmOrder, ct,
             nullptr, "reset")
      ->AddListener(call([](SettingsPanel& p) { p.ConfirmReset(); }));
  MakeButton(w, names::kResetNo, {0.52f, 0.385f, 0.34f, 0.065f}, ui::kButton, confirmOrder, ct, nullptr,
             "cancel")
      ->AddListener(call([](SettingsPanel& p) { p.CancelReset(); }));
  c->SetActive(false);
  panel->confirm = c->handle();

  // What is stored may change while the panel shows (F11 in the window, a language switch).
  PlayerSettings::addListener(panel->life_, [panel] { panel->Refresh(); });
  // Runs after the handles are set, since Refresh silently skips empty ones.
  panel->Refresh();
  o->SetActive(false);
  return panel;
}

// Refreshes before showing, so the values are current from the start.
void SettingsPanel::Open() {
  Refresh();
  // Close leaves the confirmation's flag as it was, so a question left open earlier is put away
  // here.
  if (engine::GameObject* c = confirm.get())
    c->SetActive(false);
  gameObject().SetActive(true);
}

void SettingsPanel::Close() {
  gameObject().SetActive(false);
}

bool SettingsPanel::isOpen() const {
  return gameObject().activeSelf();
}

// Both flags are needed: after Close during a question, the confirmation's own flag is still set
// although nothing shows.
bool SettingsPanel::confirming() const {
  const engine::GameObject* c = confirm.get();
  return isOpen() && c && c->activeSelf();
}

void SettingsPanel::Back() {
  if (confirming())
    CancelReset();
  else
    Close();
}

// Does not touch the label or button itself; the listener registered in Build refreshes them once
// the setting changes. StepVolume, ToggleFullscreen and SetLanguage rely on the same path.
void SettingsPanel::ToggleSound() {
  PlayerSettings::setSoundOn(!PlayerSettings::soundOn());
}

void SettingsPanel::StepVolume(int steps) {
  PlayerSettings::setVolume(PlayerSettings::volume() + steps * PlayerSettings::kVolumeStep);
}

void SettingsPanel::ToggleFullscreen() {
  PlayerSettings::setFullscreen(!PlayerSettings::fullscreen());
}

void SettingsPanel::SetLanguage(const std::string& code) {
  PlayerSettings::setLanguage(code);
}

void SettingsPanel::ToggleAnalytics() {
  // Through the SDK's consent, so that whoever sends the events hears of it at once.
  Kemb::KEMBConsent::set(Kemb::KEMBConsent::effective() != Kemb::KEMBConsent::Choice::On);
  // Answered here, the menu's one-time question is not asked any more.
  if (engine::GameObject* card = world().Find(names::kConsentPanel); card && !Kemb::KEMBConsent::shouldAsk())
    card->SetActive(false);
  // Consent is set through the SDK and not through PlayerSettings, so the panel refreshes itself
  // here.
  Refresh();
}

void SettingsPanel::AskReset() {
  if (engine::GameObject* c = confirm.get())
    c->SetActive(true);
}

// The progress is reset before afterReset runs, so the callback finds it already forgotten. The
// settings panel stays open.
void SettingsPanel::ConfirmReset() {
  LevelProgress::Reset();
  CancelReset();
  // May be left unset; calling an empty std::function would throw.
  if (afterReset)
    afterReset();
}

// Just hides the question, which is why ConfirmReset can use it as well.
void SettingsPanel::CancelReset() {
  if (engine::GameObject* c = confirm.get())
    c->SetActive(false);
}

// Reads the stored values anew and writes them into the controls, keeping no copy. Handles are
// checked one by one, so a missing control does not stop the others from updating.
void SettingsPanel::Refresh() {
  const bool sound = PlayerSettings::soundOn();
  if (auto* t = soundText.get())
    t->text = Text(sound ? "on" : "off");
  Paint(soundButton, sound);
  const int volume = PlayerSettings::volume();
  if (auto* t = volumeText.get())
    t->text = std::to_string(volume);
  // At 0 the down button is disabled and at 100 the up button, so a press cannot step past either
  // end.
  if (auto* b = volumeDown.get())
    b->interactable = volume > 0;
  if (auto* b = volumeUp.get())
    b->interactable = volume < 100;
  const bool full = PlayerSettings::fullscreen();
  if (auto* t = fullscreenText.get())
    t->text = Text(full ? "on" : "off");
  Paint(fullscreenButton, full);
  // Anything other than "zh" lights the English button, so exactly one of the two is marked.
  const bool zh = PlayerSettings::shownLanguage() == "zh";
  Paint(englishButton, !zh);
  Paint(chineseButton, zh);
  // NotAsked gets its own wording but is painted like off.
  const Kemb::KEMBConsent::Choice consent = Kemb::KEMBConsent::effective();
  if (auto* t = analyticsText.get())
    t->text = Text(consent == Kemb::KEMBConsent::Choice::NotAsked ? "notasked"
                   : consent == Kemb::KEMBConsent::Choice::On     ? "on"
                                                                  : "off");
  Paint(analyticsButton, consent == Kemb::KEMBConsent::Choice::On);
}

}  // namespace game
