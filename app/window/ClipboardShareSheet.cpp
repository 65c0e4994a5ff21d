// Sharing through the window's clipboard.
#include "app/window/ClipboardShareSheet.h"

#include <SDL.h>

#include "engine/Log.h"

namespace app {

// The base class shares first, so its part is done whatever the clipboard does. A clipboard
// failure is only logged; the caller gets no sign of it.
void ClipboardShareSheet::share(const std::string& subject, const std::string& text) {
  engine::ShareSheet::share(subject, text);
  const std::string all = subject.empty() ? text : subject + "\n" + text;
  if (SDL_SetClipboardText(all.c_str()) != 0)
    engine::Log::get().warning(std::string("Share: the clipboard is not available: ") + SDL_GetError());
}

}  // namespace app
