// Whether a window can really be shown: a display server reachable through SDL's video drivers.
// SDL's offscreen and dummy drivers start without any display, so they count as none.
#pragma once

#include <string>

namespace app {

struct DisplayProbe {
  bool available = false;
  std::string reason;  // why there is no display (with SDL's own error where it gave one)
};

// Starts and stops SDL's video subsystem once to find out.
DisplayProbe ProbeDisplay();

}  // namespace app
