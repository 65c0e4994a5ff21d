// Player settings in the preference store, and who hears of a change.
#include "game/PlayerSettings.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/Device.h"
#include "engine/Platform.h"
#include "sdk/KEMBLocalization.h"

namespace game {

namespace {

// Reads each setting from the preference store on every call, so no cached copy can differ from
// it. A setter stores its value first and then runs changed(), which raises the count and calls
// the listeners. Each listener is held with a watch on its owner's life token: once the owner is
// gone it is skipped, and the next addListener drops it.
struct Listener {
  engine::LifeToken::Watch owner;
  std::function<void()> call;
};

uint64_t& Changes() {
  static uint64_t count = 0;
  return count;
}

std::vector<Listener>& Listeners() {
  static std::vector<Listener> list;
  return list;
}

// Only 0 and 1 count as a stored flag: a stored 2 gives the fallback, just as an absent key does.
bool ReadFlag(const char* key, bool fallback) {
  const auto v = engine::Platform::get().prefs().getInt(key);
  if (!v || (*v != 0 && *v != 1))
    return fallback;
  return *v == 1;
}

std::optional<engine::SystemLanguage> LanguageOf(const std::string& code) {
  if (code == "en")
    return engine::SystemLanguage::English;
  if (code == "zh")
    return engine::SystemLanguage::ChineseSimplified;
  return std::nullopt;
}

// Switches the texts without storing the code or calling listeners; setLanguage does both itself.
void UseLanguage(engine::SystemLanguage language) {
  engine::Platform::get().device().setLanguage(language);
  // The next lookup reads the string files again for the new column.
  Kemb::KEMBLocalization::reset();
}

}  // namespace

bool PlayerSettings::soundOn() {
  return ReadFlag(kPrefSound, true);
}

void PlayerSettings::setSoundOn(bool on) {
  engine::Platform::get().prefs().setInt(kPrefSound, on ? 1 : 0);
  changed();
}

int PlayerSettings::volume() {
  const auto v = engine::Platform::get().prefs().getInt(kPrefVolume);
  // A stored 150 reads as 100 and -5 as 0.
  return v ? std::clamp(*v, 0, 100) : kDefaultVolume;
}

void PlayerSettings::setVolume(int volume) {
  engine::Platform::get().prefs().setInt(kPrefVolume, std::clamp(volume, 0, 100));
  changed();
}

float PlayerSettings::gain() {
  // Volume 80 gives 0.8. Switching the sound off leaves the stored volume alone, so it comes back
  // with the sound.
  return soundOn() ? static_cast<float>(volume()) / 100.0f : 0.0f;
}

bool PlayerSettings::fullscreen() {
  return ReadFlag(kPrefFullscreen, false);
}

void PlayerSettings::setFullscreen(bool on) {
  engine::Platform::get().prefs().setInt(kPrefFullscreen, on ? 1 : 0);
  changed();
}

std::optional<std::string> PlayerSettings::language() {
  auto v = engine::Platform::get().prefs().getString(kPrefLanguage);
  // An unknown stored code reads as none, which lets applyStoredLanguage dereference LanguageOf
  // without a check.
  if (v && LanguageOf(*v))
    return v;
  return std::nullopt;
}

bool PlayerSettings::setLanguage(const std::string& code) {
  const auto language = LanguageOf(code);
  if (!language)
    return false;
  engine::Platform::get().prefs().setString(kPrefLanguage, code);
  // The switch comes before changed(), so listeners that look their texts up again get the new
  // language.
  UseLanguage(*language);
  changed();
  return true;
}

std::string PlayerSettings::shownLanguage() {
  switch (engine::Platform::get().device().systemLanguage()) {
    case engine::SystemLanguage::Chinese:
    case engine::SystemLanguage::ChineseSimplified:
    case engine::SystemLanguage::ChineseTraditional:
      return "zh";
    default:
      return "en";
  }
}

void PlayerSettings::applyStoredLanguage() {
  if (const auto code = language())
    UseLanguage(*LanguageOf(*code));
}

uint64_t PlayerSettings::changeCount() {
  return Changes();
}

void PlayerSettings::addListener(const engine::LifeToken& owner, std::function<void()> listener) {
  auto& list = Listeners();
  // Listeners whose owner is gone go first, so scenes built again and again keep the list short.
  list.erase(std::remove_if(list.begin(), list.end(), [](const Listener& l) { return !l.owner.alive(); }),
             list.end());
  list.push_back({owner.watch(), std::move(listener)});
}

void PlayerSettings::changed() {
  // Raised before the calls, so a listener that reads changeCount() already sees this change.
  ++Changes();
  // A listener may add another: call a copy of the list as it is now.
  const std::vector<Listener> now = Listeners();
  // The owner is checked right before each call, since an earlier listener may have ended it. A
  // listener added meanwhile is first called at the next change.
  for (const Listener& l : now)
    if (l.owner.alive())
      l.call();
}

}  // namespace game
