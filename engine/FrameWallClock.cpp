// The frame-following wall clock of headless runs.
#include "engine/FrameWallClock.h"

#include <memory>

#include "engine/Platform.h"
#include "engine/World.h"

namespace engine {

// Real time is read only once, here; afterwards the clock moves only as the world's time does.
FrameWallClock::FrameWallClock(const World& world) : world_(world), start_(WallClock().nowTicks()) {}

int64_t FrameWallClock::nowTicks() const {
  return start_ + static_cast<int64_t>(world_.time().time * static_cast<double>(kTicksPerSecond));
}

ScopedFrameWallClock::ScopedFrameWallClock(Platform& platform, const World& world) : platform_(platform) {
  platform_.setClock(std::make_unique<FrameWallClock>(world));
}

ScopedFrameWallClock::~ScopedFrameWallClock() {
  // Installs a new real clock instead of restoring the previous one, so an inner scope's end also
  // ends an outer scope's frame clock.
  platform_.setClock(std::make_unique<WallClock>());
}

}  // namespace engine
