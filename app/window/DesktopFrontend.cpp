// The window's loop: events to the parts, a step of the world, the picture drawn when it changed.
#include "app/window/DesktopFrontend.h"

#include <SDL.h>

#include <cstdlib>

#include "app/window/AdOverlay.h"
#include "app/window/ClipboardShareSheet.h"
#include "app/window/FramePacer.h"
#include "app/window/FramePicture.h"
#include "app/window/InspectorPanel.h"
#include "app/window/LogicalScreen.h"
#include "app/window/WindowAudio.h"
#include "app/window/WindowInput.h"
#include "app/window/WindowPlacement.h"
#include "app/window/WindowRenderer.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/World.h"

namespace app {

namespace {

// SDL started for the window, and stopped after every part is gone.
struct SdlLibrary {
  ~SdlLibrary() { SDL_Quit(); }
};

}  // namespace

struct DesktopFrontend::Impl {
  Impl(engine::World& world, const FrontendOptions& o)
      : placement(o.windowWidth, o.windowHeight, o.windowStateFile),
        input(world),
        pacer(o.maxFps, o.fixedStep) {}
  ~Impl() {
    if (clipboardShare && engine::Platform::installed())
      engine::Platform::get().setShareSheet(std::make_unique<engine::ShareSheet>());
  }

  SdlLibrary sdl;  // first in, last out
  WindowPlacement placement;
  WindowAudio audio;
  WindowRenderer renderer;
  WindowInput input;
  FramePacer pacer;
  InspectorPanel inspector;
  AdOverlay* overlay = nullptr;
  long frame = 0;
  std::filesystem::path pendingShot;  // written after the next drawn frame
  bool clipboardShare = false;        // the platform shares through this window's clipboard
};

bool DesktopFrontend::DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wl || !*wl))
    return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return false;
  SDL_Quit();
  return true;
}

DesktopFrontend::DesktopFrontend(engine::World& world, FrontendOptions options)
    : impl_(std::make_unique<Impl>(world, options)), world_(world), options_(std::move(options)) {}

DesktopFrontend::~DesktopFrontend() = default;

bool DesktopFrontend::open(std::string* error) {
  Impl& d = *impl_;
  // The window's class (X11) and app id (Wayland) are the desktop entry's id, so a desktop shell
  // matches the window to its menu entry and icon (the entry names the same StartupWMClass).
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", kDesktopId, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId, 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error)
      *error = std::string("SDL could not start video: ") + SDL_GetError();
    return false;
  }
  // Touches arrive as touch events; SDL's mouse events made from them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  d.audio.open();
  if (!d.placement.open(error))
    return false;
  if (!d.renderer.open(d.placement.sdl(), error))
    return false;
  if (engine::Platform::installed()) {
    engine::Platform::get().setShareSheet(std::make_unique<ClipboardShareSheet>());
    d.clipboardShare = true;
  }
  world_.setScreenSize(kLogicalW, kLogicalH);
  return true;
}

void DesktopFrontend::setAdOverlay(AdOverlay* overlay) {
  impl_->overlay = overlay;
  impl_->input.setAdOverlay(overlay);
}

void DesktopFrontend::setFullscreen(bool on) {
  if (impl_->placement.setFullscreen(on))
    impl_->pacer.wake();
}

void DesktopFrontend::requestScreenshot(const std::filesystem::path& file) {
  impl_->pendingShot = file;
}

uint32_t DesktopFrontend::windowId() const {
  return impl_->placement.id();
}

bool DesktopFrontend::fullscreen() const {
  return impl_->placement.fullscreen();
}

void DesktopFrontend::windowSize(int* w, int* h) const {
  impl_->placement.size(w, h);
}

long DesktopFrontend::framesRun() const {
  return impl_->frame;
}

long DesktopFrontend::framesDrawn() const {
  return impl_->pacer.framesDrawn();
}

bool DesktopFrontend::saveScreenshot(const std::filesystem::path& file) {
  return impl_->renderer.saveScreenshot(file);
}

long DesktopFrontend::run() {
  using Clock = std::chrono::steady_clock;
  Impl& d = *impl_;
  const auto began = Clock::now();
  const long framesBefore = d.frame, drawnBefore = d.pacer.framesDrawn();
  d.pacer.start();
  std::vector<ShownAd> ads;
  for (;;) {
    ads = d.overlay ? d.overlay->showing() : std::vector<ShownAd>{};
    SDL_Event ev;
    bool closed = false;
    // At rest (the same picture for a while) the loop sleeps in the event wait between frames.
    bool have =
        d.pacer.idle() ? SDL_WaitEventTimeout(&ev, FramePacer::kIdleWaitMs) != 0 : SDL_PollEvent(&ev) != 0;
    for (; have; have = SDL_PollEvent(&ev) != 0) {
      // Window keys first: fullscreen and the inspector; the rest is the game's.
      if (ev.type == SDL_QUIT) {
        closed = true;
      } else if (ev.type == SDL_KEYDOWN &&
                 (ev.key.keysym.sym == SDLK_F11 ||
                  (ev.key.keysym.sym == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT) != 0))) {
        if (!ev.key.repeat)
          setFullscreen(!d.placement.fullscreen());
      } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F2 && options_.inspector) {
        if (!ev.key.repeat)
          d.inspector.toggle();
      } else if (ev.type == SDL_WINDOWEVENT) {
        d.placement.windowEvent(ev.window);
      } else {
        d.input.handle(ev, ads, d.placement.sdl(), d.renderer);
      }
      // Anything the window hears may change what it shows (and the window may need repainting).
      d.pacer.wake();
    }
    if (closed)
      break;
    if (options_.beforeFrame)
      options_.beforeFrame(world_);
    const float dt = d.pacer.frameTime();

    const bool shotDue = (options_.screenshotFrame >= 0 && d.frame + 1 == options_.screenshotFrame &&
                          !options_.screenshotPath.empty()) ||
                         !d.pendingShot.empty();
    bool drew = false;
    world_.setDrawHook([this, &drew, &ads, shotDue](engine::World& w) {
      Impl& di = *impl_;
      // The inspector's figures change without the picture: it is drawn afresh every frame.
      const bool force = shotDue || di.inspector.shown() || !w.pendingScene().empty();
      if (!di.pacer.shouldDraw(FramePicture(w, ads), force))
        return;
      di.renderer.drawFrame(w, ads);
      if (di.renderer.fading())
        di.pacer.wake();  // the next frames differ while the fade runs
      if (di.inspector.shown())
        di.inspector.draw(di.renderer, options_.inspector());
      drew = true;
    });
    world_.Step(dt);
    world_.setDrawHook(nullptr);
    ++d.frame;
    d.audio.playNewSounds(world_);
    if (drew) {
      d.pacer.drawn();
      if (!d.pendingShot.empty()) {
        saveScreenshot(d.pendingShot);
        d.pendingShot.clear();
      } else if (shotDue) {
        saveScreenshot(options_.screenshotPath);
      }
      d.renderer.present();
    }
    if (world_.quitRequested())
      break;
    if (options_.shouldStop && options_.shouldStop())
      break;
    if (options_.maxFrames >= 0 && d.frame >= options_.maxFrames)
      break;
    d.pacer.waitForNextFrame();
  }
  {
    const double secs = std::chrono::duration<double>(Clock::now() - began).count();
    char line[160];
    std::snprintf(line, sizeof line, "Window: %ld frames (%ld drawn) in %.1f s, %.1f frames a second",
                  d.frame - framesBefore, d.pacer.framesDrawn() - drawnBefore, secs,
                  secs > 0 ? static_cast<double>(d.frame - framesBefore) / secs : 0.0);
    engine::Log::get().info(line);
  }
  if (!options_.screenshotPath.empty() && options_.screenshotFrame < 0) {
    // The last frame may not have been drawn (same picture): draw it again for the file.
    d.renderer.drawPlain(world_, ads);
    saveScreenshot(options_.screenshotPath);
  }
  return d.frame;
}

}  // namespace app
