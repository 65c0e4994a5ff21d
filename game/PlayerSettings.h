// The player's own settings, kept in the preference store: sound on or off, the volume,
// fullscreen, and the language of the texts. The settings panel changes them here; the window
// reads them here and notices a change by the change count (or a listener held behind a life
// token), so both always agree on what is stored.
//
// Keys (absent = the default): "settings_sound" 1 on / 0 off (on), "settings_volume" 0..100 (80),
// "settings_fullscreen" 1 / 0 (off), "settings_language" "en" / "zh" (the device's language).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/LifeToken.h"

namespace game {

class PlayerSettings {
 public:
  PlayerSettings() = delete;

  static constexpr const char* kPrefSound = "settings_sound";
  static constexpr const char* kPrefVolume = "settings_volume";
  static constexpr const char* kPrefFullscreen = "settings_fullscreen";
  static constexpr const char* kPrefLanguage = "settings_language";
  static constexpr int kDefaultVolume = 80;
  static constexpr int kVolumeStep = 10;  // one press of the panel's - or +

  // Sound on or off.
  static bool soundOn();
  static void setSoundOn(bool on);
  // Volume from 0 to 100 (a stored value out of range reads clamped, anything else as the default).
  static int volume();
  static void setVolume(int volume);
  // What sounds play at: 0 when the sound is off, else volume / 100.
  static float gain();
  // Fullscreen on or off.
  static bool fullscreen();
  static void setFullscreen(bool on);
  // The chosen language, "en" or "zh"; none when the player chose none (the device's is used).
  static std::optional<std::string> language();
  // Chooses "en" or "zh" (anything else is refused: false) and applies it at once: every lookup
  // of a text from now on answers in that language.
  static bool setLanguage(const std::string& code);
  // The language texts show in now: "en" or "zh".
  static std::string shownLanguage();
  // Applies the stored language, if one was chosen (start-up, when the command line names none).
  static void applyStoredLanguage();

  // Counts the changes made through this class in this run (a setter that stores the value the
  // setting already had counts too): a reader that keeps the count it last saw notices a change.
  static uint64_t changeCount();

  // Calls `listener` after each change for as long as `owner` lives (the listener belongs to it).
  static void addListener(const engine::LifeToken& owner, std::function<void()> listener);

 private:
  static void changed();
};

}  // namespace game
