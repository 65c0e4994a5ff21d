// Menu start-up, back key and button operations.
#include "game/MenuManager.h"

#include "engine/Platform.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/GameConstants.h"
#include "sdk/KEMBLocalization.h"

namespace game {

void MenuManager::Start() {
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
}

void MenuManager::Update() {
  if (world().input().GetKey(engine::KeyCode::Escape)) {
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

void MenuManager::RateUs() {
  engine::Platform::get().app().OpenURL(RateUsUrl);
}

void MenuManager::MoreGames() {
  engine::Platform::get().app().OpenURL(MoreGamesURL);
}

void MenuManager::ShareClick() {
  StartCoroutine(StartShare());
}

engine::Routine MenuManager::StartShare() {
  co_await engine::EndOfFrame{};
  engine::Platform::get().share().share(Subject, Body);
}

}  // namespace game
