// Build identity of the mirrorshot executable (the project version of the build).
#include "app/CommandLine.h"

#ifndef MS_VERSION
#define MS_VERSION "0.0.0"
#endif

namespace app {
const char* BuildVersion() {
  return MS_VERSION;
}
}  // namespace app
