// KEMBConsent: the player's choice about sharing anonymous play statistics with the studio,
// stored in the preference store as "analytics_consent" ("on" or "off"; absent: not asked). The
// build setting "analytics_consent_default" (ask, on, off) stands for an absent choice: "ask"
// shows the question once. Recording events on the player's own machine does not depend on it;
// only sending them does.
#pragma once

#include <functional>
#include <string_view>

namespace Kemb {

class KEMBConsent {
 public:
  enum class Choice { NotAsked, On, Off };

  static constexpr const char* PREFERENCE_TAG = "analytics_consent";
  static constexpr const char* DEFAULT_SETTING = "analytics_consent_default";

  // The stored choice; a value other than "on" or "off" reads as not asked.
  static Choice stored();
  // The choice in force: the stored one, else the build default when it is "on" or "off".
  static Choice effective();
  // Whether the question is to be shown: nothing stored and the build default is "ask" (or
  // anything that is not "on" or "off").
  static bool shouldAsk();
  // Stores the player's answer and tells the listener.
  static void set(bool on);
  // The one listener told of every change (the host's uploader); empty to remove it.
  static void setListener(std::function<void(bool on)> listener);

  static std::string_view name(Choice choice);
};

}  // namespace Kemb
