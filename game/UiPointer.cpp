// Overlay hit test in normalised canvas units.
#include "game/UiPointer.h"

#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/World.h"

namespace game {

// Scales the pixel point to the 0..1 units of the overlay's rectangles, then tests buttons and
// panels; a panel counts only with raycastTarget set. A screen without a size answers false before
// anything is divided by it.
bool UiPointer::Over(const engine::World& world, engine::Vec3 screen) {
  if (world.screenWidth() <= 0 || world.screenHeight() <= 0)
    return false;
  const float nx = screen.x / static_cast<float>(world.screenWidth());
  const float ny = screen.y / static_cast<float>(world.screenHeight());
  for (auto* b : world.FindObjectsOfType<engine::UIButton>())
    if (b->isActiveAndEnabled() && b->rect.contains(nx, ny))
      return true;
  for (auto* p : world.FindObjectsOfType<engine::UIPanel>())
    if (p->isActiveAndEnabled() && p->raycastTarget && p->rect.contains(nx, ny))
      return true;
  return false;
}

}  // namespace game
