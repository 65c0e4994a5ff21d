// Printers for the app's enums (see tests/support/Printers.h).
#pragma once

#include <ostream>

#include "app/commands/AdsCommand.h"
#include "app/commands/ConfigCommand.h"
#include "app/commands/EventsCommand.h"
#include "app/window/AdStatusPanel.h"
#include "app/window/WindowState.h"
#include "tests/support/Printers.h"

namespace app {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of their types. A value without a name here passes nullptr to PrintEnum, so a new
// enumerator needs its own branch to be printed by name.
inline void PrintTo(ConfigKind v, std::ostream* os) {
  using K = ConfigKind;
  testsupport::PrintEnum(os, "ConfigKind", v,
                         v == K::GameBox  ? "GameBox"
                         : v == K::Advert ? "Advert"
                                          : nullptr);
}

// The enum is nested in a class, but lookup still searches the namespace around that class, so the
// overload works from here.
inline void PrintTo(ConfigFault::Severity v, std::ostream* os) {
  using S = ConfigFault::Severity;
  testsupport::PrintEnum(os, "Severity", v, v == S::Error ? "Error" : v == S::Warning ? "Warning" : nullptr);
}

inline void PrintTo(EventsFormat v, std::ostream* os) {
  using F = EventsFormat;
  const char* n = v == F::Text ? "Text" : v == F::Json ? "Json" : v == F::Csv ? "Csv" : nullptr;
  testsupport::PrintEnum(os, "EventsFormat", v, n);
}

inline void PrintTo(AdsStatusFormat v, std::ostream* os) {
  using F = AdsStatusFormat;
  const char* n = v == F::Text ? "Text" : v == F::Json ? "Json" : v == F::Check ? "Check" : nullptr;
  testsupport::PrintEnum(os, "AdsStatusFormat", v, n);
}

// The printed type name includes the class, because "Scroll" alone would say little in a failure
// message.
inline void PrintTo(AdStatusPanel::Scroll v, std::ostream* os) {
  using S = AdStatusPanel::Scroll;
  const char* n = v == S::LineUp     ? "LineUp"
                  : v == S::LineDown ? "LineDown"
                  : v == S::PageUp   ? "PageUp"
                  : v == S::PageDown ? "PageDown"
                  : v == S::Top      ? "Top"
                  : v == S::Bottom   ? "Bottom"
                                     : nullptr;
  testsupport::PrintEnum(os, "AdStatusPanel::Scroll", v, n);
}

// A width of 800 and a height of 600 without fullscreen print as "800x600 windowed".
inline void PrintTo(const WindowGeometry& g, std::ostream* os) {
  *os << g.width << "x" << g.height << (g.fullscreen ? " fullscreen" : " windowed");
}

}  // namespace app
