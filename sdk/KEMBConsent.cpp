// KEMBConsent: the stored sharing choice and its build default.
#include "sdk/KEMBConsent.h"

#include <string>
#include <utility>

#include "engine/Platform.h"
#include "sdk/KEMBUtil.h"

namespace Kemb {

namespace {

// The function-local static is built on first use, so a listener can be set even while other
// files' globals are still initialising.
std::function<void(bool)>& Listener() {
  static std::function<void(bool)> listener;
  return listener;
}

// The match is exact and case-sensitive: "On" reads as NotAsked, and so does "ask", which
// therefore needs no branch of its own.
KEMBConsent::Choice Parse(const std::string& text) {
  if (text == "on")
    return KEMBConsent::Choice::On;
  if (text == "off")
    return KEMBConsent::Choice::Off;
  return KEMBConsent::Choice::NotAsked;
}

}  // namespace

KEMBConsent::Choice KEMBConsent::stored() {
  const std::optional<std::string> text = KEMBUtil::getPreferenceString(PREFERENCE_TAG);
  return text ? Parse(*text) : Choice::NotAsked;
}

KEMBConsent::Choice KEMBConsent::effective() {
  const Choice s = stored();
  // A stored answer outranks the build default: stored "off" with default "on" gives Off.
  if (s != Choice::NotAsked)
    return s;
  return Parse(engine::Platform::get().settings().get(DEFAULT_SETTING, "ask"));
}

bool KEMBConsent::shouldAsk() {
  return effective() == Choice::NotAsked;
}

void KEMBConsent::set(bool on) {
  KEMBUtil::setPreferenceString(PREFERENCE_TAG, on ? "on" : "off");
  KEMBUtil::KEMBLog(KEMBUtil::LOG_TYPE_DEBUG, "KEMBConsent",
                    std::string("sharing play statistics ") + (on ? "on" : "off"));
  // Runs after the preference write, and also when the answer repeats the previous one; an empty
  // listener tests false and is skipped.
  if (const auto& listener = Listener())
    listener(on);
}

void KEMBConsent::setListener(std::function<void(bool on)> listener) {
  Listener() = std::move(listener);
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view KEMBConsent::name(Choice choice) {
  switch (choice) {
    case Choice::On:
      return "on";
    case Choice::Off:
      return "off";
    case Choice::NotAsked:
      break;
  }
  return "not asked";
}

}  // namespace Kemb
