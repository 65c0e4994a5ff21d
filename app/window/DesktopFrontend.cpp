// The window's loop: events to the parts, a step of the world, the picture drawn when it changed.
#include "app/window/DesktopFrontend.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>

#include "app/window/AdOverlay.h"
#include "app/window/AdStatusPanel.h"
#include "app/window/ClipboardShareSheet.h"
#include "app/window/FramePacer.h"
#include "app/window/FramePicture.h"
#include "app/window/LogicalScreen.h"
#include "app/window/WindowAudio.h"
#include "app/window/WindowInput.h"
#include "app/window/WindowPlacement.h"
#include "app/window/WindowRenderer.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/World.h"
#include "game/PlayerSettings.h"

namespace app {

namespace {

// Scrolls the status panel by a key (arrows, Page Up/Down, Home, End) or the wheel; answers whether
// the event was one of those.
bool AdStatusScroll(const SDL_Event& ev, AdStatusPanel* adStatus) {
  if (ev.type == SDL_MOUSEWHEEL) {
    const int steps = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
    adStatus->wheel(steps);
    return true;
  }
  if (ev.type != SDL_KEYDOWN && ev.type != SDL_KEYUP)
    return false;
  using S = AdStatusPanel::Scroll;
  std::optional<S> how;
  switch (ev.key.keysym.sym) {
    case SDLK_UP:
      how = S::LineUp;
      break;
    case SDLK_DOWN:
      how = S::LineDown;
      break;
    case SDLK_PAGEUP:
      how = S::PageUp;
      break;
    case SDLK_PAGEDOWN:
      how = S::PageDown;
      break;
    case SDLK_HOME:
      how = S::Top;
      break;
    case SDLK_END:
      how = S::Bottom;
      break;
    default:
      return false;
  }
  if (ev.type == SDL_KEYDOWN)
    adStatus->scroll(*how);
  return true;
}

}  // namespace

struct DesktopFrontend::Impl {
  // The player's settings (sound on or off, volume, fullscreen), applied at start and whenever
  // they change (the settings panel).
  void applySettings() {
    if (!engine::Platform::installed())
      return;
    const uint64_t count = game::PlayerSettings::changeCount();
    const bool first = !settingsSeen;
    if (settingsSeen == count)
      return;
    settingsSeen = count;
    audio.setMuted(!game::PlayerSettings::soundOn());
    audio.setVolume(static_cast<float>(game::PlayerSettings::volume()) / 100.0f);
    // At start the remembered mode stands unless the settings ask for fullscreen.
    const bool full = game::PlayerSettings::fullscreen();
    if ((!first || full) && placement.setFullscreen(full))
      pacer.wake();
  }

  Impl(engine::World& world, const FrontendOptions& o)
      : placement(o.windowWidth, o.windowHeight, o.windowStateFile),
        input(world),
        pacer(o.maxFps, o.fixedStep) {}
  ~Impl() {
    if (clipboardShare && engine::Platform::installed())
      engine::Platform::get().setShareSheet(std::make_unique<engine::ShareSheet>());
  }

  // SDL started for the window, and stopped after every part is gone.
  struct SdlLibrary {
    ~SdlLibrary() { SDL_Quit(); }
  };
  SdlLibrary sdl;  // first in, last out
  WindowPlacement placement;
  WindowAudio audio;
  WindowRenderer renderer;
  WindowInput input;
  FramePacer pacer;
  AdStatusPanel adStatus;
  AdOverlay* overlay = nullptr;
  long frame = 0;
  std::optional<uint64_t> settingsSeen;  // the player's settings' change count applied last
  std::filesystem::path pendingShot;     // written after the next drawn frame
  bool shotFailed = false;               // a screenshot could not be written
  bool clipboardShare = false;           // the platform shares through this window's clipboard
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

bool DesktopFrontend::soundMuted() const {
  return impl_->audio.muted();
}

float DesktopFrontend::soundVolume() const {
  return impl_->audio.volume();
}

long DesktopFrontend::framesRun() const {
  return impl_->frame;
}

long DesktopFrontend::framesDrawn() const {
  return impl_->pacer.framesDrawn();
}

bool DesktopFrontend::saveScreenshot(const std::filesystem::path& file) {
  const bool ok = impl_->renderer.saveScreenshot(file);
  if (!ok)
    impl_->shotFailed = true;
  return ok;
}

bool DesktopFrontend::screenshotFailed() const {
  return impl_->shotFailed;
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
      // Window keys first: fullscreen and the status panel; the rest is the game's.
      if (ev.type == SDL_QUIT) {
        closed = true;
      } else if (ev.type == SDL_KEYDOWN &&
                 (ev.key.keysym.sym == SDLK_F11 ||
                  (ev.key.keysym.sym == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT) != 0))) {
        if (!ev.key.repeat) {
          setFullscreen(!d.placement.fullscreen());
          if (engine::Platform::installed()) {  // the settings say what F11 did
            game::PlayerSettings::setFullscreen(d.placement.fullscreen());
            d.settingsSeen = game::PlayerSettings::changeCount();
          }
        }
      } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F2 && options_.adStatus) {
        if (!ev.key.repeat)
          d.adStatus.toggle();
      } else if (d.adStatus.shown() && AdStatusScroll(ev, &d.adStatus)) {
        // The status panel scrolls: the keys and the wheel are its own while it is shown.
      } else if (ev.type == SDL_WINDOWEVENT) {
        d.placement.windowEvent(ev.window);
      } else {
        d.input.handle(ev, d.placement.sdl(), d.renderer);
      }
      // Anything the window hears may change what it shows (and the window may need repainting).
      d.pacer.wake();
    }
    if (closed)
      break;
    d.applySettings();
    if (options_.beforeFrame)
      options_.beforeFrame(world_);
    const float dt = d.pacer.frameTime();

    const bool shotDue = (options_.screenshotFrame >= 0 && d.frame + 1 == options_.screenshotFrame &&
                          !options_.screenshotPath.empty()) ||
                         !d.pendingShot.empty();
    bool drew = false;
    world_.setDrawHook([this, &drew, &ads, shotDue](engine::World& w) {
      Impl& di = *impl_;
      // The status panel's figures change without the picture: it is drawn afresh every frame.
      const bool force = shotDue || di.adStatus.shown() || !w.pendingScene().empty();
      if (!di.pacer.shouldDraw(FramePicture(w, ads), force))
        return;
      di.renderer.drawFrame(w, ads);
      if (di.renderer.fading())
        di.pacer.wake();  // the next frames differ while the fade runs
      if (di.adStatus.shown()) {
        di.adStatus.draw(di.renderer, options_.adStatus());
        di.renderer.markOverdrawn();
      }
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
