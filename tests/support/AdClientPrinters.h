// Printers for the enums of the simulated ad networks (see Printers.h).
#pragma once

#include <ostream>

#include "adclients/AdFailure.h"
#include "adclients/AdMobClient.h"
#include "adclients/AdSimulator.h"
#include "adclients/TopOnClient.h"
#include "adclients/UnityAdsClient.h"
#include "tests/support/Printers.h"

namespace engine::adclients {

// Lets googletest show the ad networks' enum values by name in failure messages. The framework
// finds a PrintTo by argument-dependent lookup, so the overloads must stay in the namespace of the
// enums. Each one picks the enumerator's name, or null for a value it does not know, and passes it
// with the type name and the value to testsupport::PrintEnum.
inline void PrintTo(AdFailure v, std::ostream* os) {
  using F = AdFailure;
  const char* n = v == F::NoFill           ? "NoFill"
                  : v == F::NetworkError   ? "NetworkError"
                  : v == F::Timeout        ? "Timeout"
                  : v == F::InvalidUnitId  ? "InvalidUnitId"
                  : v == F::NotInitialized ? "NotInitialized"
                                           : nullptr;
  testsupport::PrintEnum(os, "AdFailure", v, n);
}

// The type name matters here: TopOnBannerPosition has a Top and a Bottom as well, and the bare
// word would not tell which network's position was meant.
inline void PrintTo(AdMobAdPosition v, std::ostream* os) {
  using P = AdMobAdPosition;
  testsupport::PrintEnum(os, "AdMobAdPosition", v, v == P::Top ? "Top" : v == P::Bottom ? "Bottom" : nullptr);
}

inline void PrintTo(TopOnBannerPosition v, std::ostream* os) {
  using P = TopOnBannerPosition;
  testsupport::PrintEnum(os, "TopOnBannerPosition", v,
                         v == P::Top      ? "Top"
                         : v == P::Bottom ? "Bottom"
                                          : nullptr);
}

inline void PrintTo(UnityBannerPosition v, std::ostream* os) {
  using P = UnityBannerPosition;
  // These chains are not switches, so the compiler does not point out a missing enumerator. A new
  // one ends up as null until it is added here.
  const char* n = v == P::TopCenter ? "TopCenter" : v == P::BottomCenter ? "BottomCenter" : nullptr;
  testsupport::PrintEnum(os, "UnityBannerPosition", v, n);
}

inline void PrintTo(UnityShowResult v, std::ostream* os) {
  using R = UnityShowResult;
  const char* n = v == R::Failed     ? "Failed"
                  : v == R::Skipped  ? "Skipped"
                  : v == R::Finished ? "Finished"
                                     : nullptr;
  testsupport::PrintEnum(os, "UnityShowResult", v, n);
}

inline void PrintTo(AdLoadKind v, std::ostream* os) {
  using K = AdLoadKind;
  // The two refresh kinds have separate names, so a failure shows whether the refresh was a
  // reported one.
  const char* n = v == K::Request              ? "Request"
                  : v == K::RefreshReported    ? "RefreshReported"
                  : v == K::RefreshNotReported ? "RefreshNotReported"
                                               : nullptr;
  testsupport::PrintEnum(os, "AdLoadKind", v, n);
}

inline void PrintTo(AdSimMode v, std::ostream* os) {
  using M = AdSimMode;
  // A value that is neither Threaded nor Manual, such as one cast from a stray integer, gives
  // null.
  testsupport::PrintEnum(os, "AdSimMode", v,
                         v == M::Threaded ? "Threaded"
                         : v == M::Manual ? "Manual"
                                          : nullptr);
}

}  // namespace engine::adclients
