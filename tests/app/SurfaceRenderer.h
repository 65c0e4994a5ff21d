// SDL's software renderer drawing into a surface with the window's logical size (720 x 1280,
// letterboxed into the surface), so a test reads back every pixel without a display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct SurfaceRenderer {
  SurfaceRenderer(int w, int h, Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (renderer) {
      SDL_RenderSetLogicalSize(renderer, 720, 1280);
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
  }
  ~SurfaceRenderer() {
    if (renderer)
      SDL_DestroyRenderer(renderer);
    if (surface)
      SDL_FreeSurface(surface);
  }
  SurfaceRenderer(const SurfaceRenderer&) = delete;
  SurfaceRenderer& operator=(const SurfaceRenderer&) = delete;

  // The first `rows` rows of pixels (every row when negative), row after row, once what was
  // drawn has reached the surface.
  std::vector<uint32_t> pixels(int rows = -1) const {
    SDL_RenderFlush(renderer);
    if (rows < 0 || rows > surface->h)
      rows = surface->h;
    std::vector<uint32_t> out(static_cast<size_t>(surface->w) * rows);
    for (int y = 0; y < rows; ++y)
      std::memcpy(&out[static_cast<size_t>(y) * surface->w],
                  static_cast<const char*>(surface->pixels) + y * surface->pitch,
                  static_cast<size_t>(surface->w) * 4);
    return out;
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};
