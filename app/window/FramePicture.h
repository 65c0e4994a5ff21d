// What a frame would show, as one number: the camera, every visible mesh, line and overlay
// element, and the ads on screen. Two frames with the same value look the same, so the window
// need not draw the second.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {
class World;
}

namespace app {

struct ShownAd;

uint64_t FramePicture(const engine::World& world, const std::vector<ShownAd>& ads);

}  // namespace app
