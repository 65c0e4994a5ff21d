// Menu start-up, back key and button operations.
#include "game/MenuManager.h"

#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/GameConstants.h"
#include "game/LevelSelect.h"
#include "game/PlayerSettings.h"
#include "game/SettingsPanel.h"
#include "game/Toast.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KembAbout.h"

namespace game {

void MenuManager::Start() {
  Relabel();
  if (Kemb::KembAbout* panel = about.get())
    panel->setAboutParam(Subject, Body, PrivacyUrl, std::nullopt);
  // A language chosen in the settings shows at once.
  PlayerSettings::addListener(life_, [this] { Relabel(); });
}

void MenuManager::Relabel() {
  CurrentLevel = engine::Platform::get().prefs().getInt(kPrefLevel).value_or(1);
  // The menu shows the stored value itself (the level scene shows it + 1).
  if (CurrentLevelText)
    CurrentLevelText->text =
        Kemb::KEMBLocalization::getString("mission") + ": " + std::to_string(CurrentLevel);
  if (m_title)
    m_title->text = Kemb::KEMBLocalization::getString("apptitle");
  if (m_subTitle)
    m_subTitle->text = Kemb::KEMBLocalization::getString("appsubtitle");
  if (m_start)
    m_start->text = Kemb::KEMBLocalization::getString("start");
  if (engine::UIText* t = starsText.get()) {
    const int stars = starsTotal ? starsTotal() : 0;
    t->text = stars > 0 ? Kemb::KEMBLocalization::getString("stars") + ": ★ " + std::to_string(stars) +
                              " / " + std::to_string(starsMax)
                        : "";
  }
  if (LevelSelect* panel = levelSelect.get())
    panel->Refresh();
}

void MenuManager::Update() {
  // One press, one step back: the press went down since the last frame (also when it came up
  // again before it). A press held across the scene change went down in the scene before, so
  // the press that left a level does not quit the menu too.
  const bool back = world().input().GetKeyDown(engine::KeyCode::Escape);
  if (back) {
    // The back key closes an open panel first; held on, it does not go on to quit.
    bool closed = true;
    if (settings && settings->isOpen())
      settings->Back();
    else if (levelSelect && levelSelect->isOpen())
      levelSelect->Close();
    else if (about && about->gameObject().activeSelf())
      about->gameObject().SetActive(false);
    else
      closed = false;
    if (closed)
      return;
  }
  if (back) {
    engine::Platform::get().app().Quit();
    world().RequestQuit();
  }
}

void MenuManager::LoadLevel() {
  world().LoadScene(kSceneGame);
}

void MenuManager::Restart() {
  world().LoadScene(kSceneGame);
}

void MenuManager::Home() {
  world().LoadScene(kSceneMenu);
}

void MenuManager::openPage(const std::string& url) {
  engine::Platform::get().app().OpenURL(url);
  // Where no browser opens (or while it starts) the player still sees where the page lives.
  if (Toast* t = toast.get())
    t->Show(url);
}

void MenuManager::RateUs() {
  openPage(RateUsUrl);
}

void MenuManager::MoreGames() {
  openPage(MoreGamesURL);
}

void MenuManager::Levels() {
  if (LevelSelect* panel = levelSelect.get())
    panel->Open();
}

void MenuManager::Settings() {
  if (SettingsPanel* panel = settings.get())
    panel->Open();
}

void MenuManager::ProgressReset() {
  Relabel();
  if (Toast* t = toast.get())
    t->Show(Kemb::KEMBLocalization::getString("resetdone"));
}

void MenuManager::About() {
  if (Kemb::KembAbout* panel = about.get()) {
    panel->refreshConsent();  // the settings panel may have switched it
    panel->gameObject().SetActive(true);
  }
}

void MenuManager::ShareClick() {
  StartCoroutine(StartShare());
}

engine::Routine MenuManager::StartShare() {
  co_await engine::EndOfFrame{};
  engine::Platform::get().share().share(Subject, Body);
  if (Toast* t = toast.get())
    t->Show(Kemb::KEMBLocalization::getString("sharedtoast"));
}

}  // namespace game
