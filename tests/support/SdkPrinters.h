// Printers for the SDK's enums (see Printers.h).
#pragma once

#include <ostream>

#include "sdk/KEMBConfigSchema.h"
#include "sdk/KEMBConsent.h"
#include "sdk/KEMBRuntime.h"
#include "tests/support/Printers.h"

namespace Kemb {

// Lets GoogleTest print the SDK's enums by name. It finds these functions by argument-dependent
// lookup, so they have to stay in the namespace of the enums. Each passes null for a value it does
// not know, and PrintEnum then writes the number.
inline void PrintTo(KEMBConfigKind v, std::ostream* os) {
  using K = KEMBConfigKind;
  testsupport::PrintEnum(os, "KEMBConfigKind", v,
                         v == K::GameBox  ? "GameBox"
                         : v == K::Advert ? "Advert"
                                          : nullptr);
}

inline void PrintTo(KEMBConfigFinding::Severity v, std::ostream* os) {
  using S = KEMBConfigFinding::Severity;
  // The enclosing class is left out of the text: an error prints as "Severity::Error", which
  // CaseName turns into "Severity_Error".
  testsupport::PrintEnum(os, "Severity", v, v == S::Error ? "Error" : v == S::Warning ? "Warning" : nullptr);
}

inline void PrintTo(KEMBConsent::Choice v, std::ostream* os) {
  using C = KEMBConsent::Choice;
  const char* n = v == C::NotAsked ? "NotAsked" : v == C::On ? "On" : v == C::Off ? "Off" : nullptr;
  testsupport::PrintEnum(os, "KEMBConsent::Choice", v, n);
}

inline void PrintTo(KEMBRuntime::Networks v, std::ostream* os) {
  using N = KEMBRuntime::Networks;
  testsupport::PrintEnum(os, "KEMBRuntime::Networks", v,
                         v == N::Threaded ? "Threaded"
                         : v == N::Manual ? "Manual"
                                          : nullptr);
}

}  // namespace Kemb
