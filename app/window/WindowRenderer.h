// Draws the window's picture in 720x1280 logical pixels, letterboxed into the window: the world
// (meshes seen from the top-down camera, lines, UI panels, buttons and texts), the ads on screen,
// and the cross-fade from the last picture of a scene into the next; screenshots of the window.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/window/TextCache.h"
#include "engine/Math.h"
#include "engine/UIText.h"

namespace engine {
class World;
}

namespace app {

struct DrawItem;
class LayerCache;
class SolidFill;
struct ShownAd;

class WindowRenderer {
 public:
  // How long the last picture of a scene takes to fade out over the next scene.
  static constexpr float kCrossFadeSeconds = 0.3f;

  WindowRenderer();
  ~WindowRenderer();
  WindowRenderer(const WindowRenderer&) = delete;
  WindowRenderer& operator=(const WindowRenderer&) = delete;

  // Creates the renderer of `window` (SDL's software one where no GPU can be opened) and the
  // text font; on failure `error` says why.
  bool open(SDL_Window* window, std::string* error);
  SDL_Renderer* sdl() const { return renderer_; }

  // Draws a whole frame: the world and the ads, and over them the fading picture of the scene
  // before (run down by the world's frame time). When a scene load is pending the frame is also
  // kept as the picture to fade out.
  void drawFrame(engine::World& world, const std::vector<ShownAd>& ads);
  // The world and the ads only (a picture for a screenshot at the end). `cached`: on the window,
  // through the kept picture mended where items changed (LayerCache); else every item is painted.
  void drawPlain(engine::World& world, const std::vector<ShownAd>& ads, bool cached = true);
  // The cross-fade still runs: the next frames differ from this one.
  bool fading() const { return fadeLeft_ > 0; }
  // Something was drawn on the window over the last frame: the next one copies the whole picture.
  void markOverdrawn() { overdrawn_ = true; }
  void present();
  // Writes what was drawn (the whole window, letterbox bars included): PNG for a name ending in
  // .png, else BMP. False (with an error line) when it could not be written.
  bool saveScreenshot(const std::filesystem::path& file);
  // The screenshot names the window writes: .png or .bmp (any letter case).
  static bool IsPngName(const std::filesystem::path& file);
  static bool IsBmpName(const std::filesystem::path& file);
  // A point of the window (pixels of the window's size) in logical pixels.
  void windowToLogical(SDL_Window* window, float nx, float ny, float* lx, float* ly) const;

  // ------------------------------------------------------------ primitives, in logical pixels
  void fillRect(float x, float y, float w, float h, engine::Color c);
  // One convex outline filled once, so a translucent rectangle shows no darker overlaps.
  void roundedRect(float x, float y, float w, float h, float rad, engine::Color c);
  void fillPolygon(const std::vector<SDL_FPoint>& pts, engine::Color c);
  void fillCircle(SDL_FPoint c, float r, engine::Color col, int segments = 28);
  void thickLine(SDL_FPoint a, SDL_FPoint b, float w, engine::Color c);
  // A line through `pts`, `w` wide: opaque, with no gaps where it bends and round where it turns
  // sharply and at its ends; see-through, segment by segment.
  void polyline(const std::vector<SDL_FPoint>& pts, float w, engine::Color c);
  // `s` within the box, at `px` (smaller where it would not fit), tinted `c`.
  void drawText(const std::string& s, float x, float y, float w, float h, int px, engine::Color c,
                engine::TextAlign align);
  // The width of one line of `s` at `px` as drawText draws it (0 without a font).
  float textWidth(const std::string& s, int px);

 private:
  // The box from (x0, y0) to (x1, y1) lies wholly outside the renderer's clip (logical pixels).
  bool outsideClip(float x0, float y0, float x1, float y1) const;
  // Where drawText puts `s` (the texture and its place), or null when it draws nothing.
  const TextCache::Text* placeText(const std::string& s, float x, float y, float w, float h, int px,
                                   engine::TextAlign align, SDL_FRect* dst);
  // The texture of the output's size that keeps the last picture of a scene (made on first use
  // and for a new size), or null.
  SDL_Texture* fadeTarget();
  // What the world shows, as items in drawing order.
  void collect(engine::World& world, std::vector<DrawItem>* items);
  // The ads on screen, as items over the world.
  void collectAds(const std::vector<ShownAd>& ads, std::vector<DrawItem>* items);

  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<TextCache> texts_;
  std::unique_ptr<LayerCache> layers_;
  std::unique_ptr<SolidFill> solid_;  // large see-through fills on the software renderer
  SDL_Texture* fadeTex_ = nullptr;    // the last picture of the scene before, while it fades out
  int fadeW_ = 0, fadeH_ = 0;         // its size: the renderer's output
  bool software_ = false;             // drawing into the window's own memory, kept between frames
  bool overdrawn_ = true;             // the window shows more than the kept picture
  bool leaving_ = false;              // the frame being drawn is the last of its scene
  bool covered_ = false;              // ... is covered whole by the opaque start of a cross-fade
  float fadeLeft_ = 0;                // seconds of the cross-fade left
  bool fadeStarts_ = false;           // the cross-fade's first frame is still to come
};

}  // namespace app
