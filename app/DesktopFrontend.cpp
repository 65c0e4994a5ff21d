// SDL2 window frontend: input, frame stepping, drawing and sound.
#include "app/DesktopFrontend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/AdOverlay.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "engine/World.h"

namespace app {

using engine::Color;
using engine::Vec3;

namespace {

// The whole frontend works in a fixed space of 720 by 1280 units, portrait, with the origin at the
// top left. SDL scales it to the real window, and the world is told the same size, so drawing,
// taps and camera projection agree whatever the window measures.
constexpr int kLogicalW = 720;
constexpr int kLogicalH = 1280;
// Sets the device rate as well as the sample count in beep; the two must match or pitch and length
// would change.
constexpr int kSampleRate = 44100;

SDL_Color ToSdl(Color c) {
  // Clamping comes first because a float outside the range of Uint8 has no defined conversion.
  // Adding 0.5 rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, cut to 255.
  auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Scales the colour and keeps alpha, so a shaded edge is as transparent as the face it belongs to.
Color Shade(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

// Tried in order by open, and the first that can be opened is used. The CJK fonts stand first
// because the last one lacks Chinese, Japanese and Korean glyphs.
const char* kFontCandidates[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

}  // namespace

// Holds the SDL objects and the caches built on them. Text textures belong to the renderer and
// fonts to SDL_ttf, which is what fixes the order in the destructor.
struct DesktopFrontend::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_AudioDeviceID audio = 0;
  std::string fontPath;
  std::map<int, TTF_Font*> fonts;  // by pixel size
  // Everything that changes the rendered picture has to be part of this key, otherwise two
  // different texts would share one texture.
  struct TextKey {
    std::string text;
    int size;
    Uint32 rgba;
    bool operator<(const TextKey& o) const {
      return std::tie(text, size, rgba) < std::tie(o.text, o.size, o.rgba);
    }
  };
  struct CachedText {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    long lastUsed = 0;
  };
  std::map<TextKey, CachedText> texts;
  // For each source address, the object that owned it and the play count last seen. The owner is
  // kept because a new source may be allocated at the address of a destroyed one.
  std::unordered_map<const engine::AudioSource*, std::pair<engine::ObjectId, int>> heard;
  // The fixed seed makes the noise sequence the same in each run.
  std::mt19937 noise{7};
  long frame = 0;

  ~Impl() {
    // Textures go before the renderer that made them, fonts before TTF_Quit, and SDL itself last.
    // The tests also let a frontend whose open stopped half way be torn down here.
    for (auto& [k, t] : texts)
      if (t.tex)
        SDL_DestroyTexture(t.tex);
    for (auto& [s, f] : fonts)
      TTF_CloseFont(f);
    if (audio)
      SDL_CloseAudioDevice(audio);
    if (renderer)
      SDL_DestroyRenderer(renderer);
    if (window)
      SDL_DestroyWindow(window);
    if (TTF_WasInit())
      TTF_Quit();
    SDL_Quit();
  }

  TTF_Font* font(int px) {
    // Limits the number of sizes that can be opened and keeps text legible; a request for 200
    // pixels is served by the 160 font.
    px = std::clamp(px, 8, 160);
    auto it = fonts.find(px);
    if (it != fonts.end())
      return it->second;
    TTF_Font* f = fontPath.empty() ? nullptr : TTF_OpenFont(fontPath.c_str(), px);
    // A failed open is stored as null too, so the file is not tried again on each frame.
    fonts[px] = f;
    return f;
  }

  const CachedText* text(const std::string& s, int px, Color c, int wrapWidth, engine::TextAlign align) {
    if (s.empty())
      return nullptr;
    SDL_Color sc = ToSdl(c);
    // Wrap width and alignment are appended to the text behind a separator character, as both
    // change the picture. The four colour channels are packed into one number, 8 bits each, with
    // red on top.
    TextKey key{s + '\x1f' + std::to_string(wrapWidth) + static_cast<char>('0' + static_cast<int>(align)), px,
                (Uint32(sc.r) << 24) | (Uint32(sc.g) << 16) | (Uint32(sc.b) << 8) | sc.a};
    auto it = texts.find(key);
    if (it != texts.end()) {
      // Marks the entry as used in this frame, which protects it from evictTexts.
      it->second.lastUsed = frame;
      return &it->second;
    }
    TTF_Font* f = font(px);
    if (!f)
      return nullptr;
    // Fonts are shared by size and the alignment is a setting of the font, so it is set again
    // before each rendering; otherwise the last text's alignment would carry over.
    TTF_SetFontWrappedAlign(f, align == engine::TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                               : align == engine::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* surf =
        TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), sc, static_cast<Uint32>(std::max(0, wrapWidth)));
    if (!surf)
      return nullptr;
    CachedText ct;
    ct.tex = SDL_CreateTextureFromSurface(renderer, surf);
    ct.w = surf->w;
    ct.h = surf->h;
    ct.lastUsed = frame;
    SDL_FreeSurface(surf);
    // Eviction runs before the new entry goes in. The returned pointer stays good because map
    // nodes do not move and an entry touched within the last 120 frames is not removed.
    if (texts.size() > 512)
      evictTexts();
    return &(texts[key] = ct);
  }

  // Drops textures unused for more than 120 frames. If more than 512 texts are in current use the
  // cache grows past that number, since entries still being drawn are kept.
  void evictTexts() {
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.lastUsed > 120) {
        SDL_DestroyTexture(it->second.tex);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
  }

  // ------------------------------------------------------------ primitives
  void fillPolygon(const std::vector<SDL_FPoint>& pts, Color c) {
    if (pts.size() < 3)
      return;
    SDL_Color sc = ToSdl(c);
    std::vector<SDL_Vertex> v;
    // The polygon is cut into a fan of triangles from its first point, so n points need n - 2
    // triangles: four points give 6 vertices. A fan fills correctly for convex shapes, which the
    // callers here supply.
    v.reserve((pts.size() - 2) * 3);
    for (size_t i = 1; i + 1 < pts.size(); ++i)
      for (size_t k : {size_t{0}, i, i + 1})
        v.push_back({pts[k], sc, {0, 0}});
    SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
  }

  void fillCircle(SDL_FPoint c, float r, Color col, int segments = 28) {
    std::vector<SDL_FPoint> pts;
    for (int i = 0; i < segments; ++i) {
      // Points are spread evenly round the circle without repeating the first; the fan closes the
      // shape by itself.
      float a = static_cast<float>(i) * 2.0f * engine::kPi / static_cast<float>(segments);
      pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    fillPolygon(pts, col);
  }

  void thickLine(SDL_FPoint a, SDL_FPoint b, float w, Color c) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    // A segment this short has no usable direction, and the division by its length below would
    // blow up.
    if (len < 0.01f)
      return;
    // The normal is scaled to half the width. From (0,0) to (10,0) with width 4 it is (0,2), so
    // the corners are (0,2), (10,2), (10,-2) and (0,-2).
    float nx = -dy / len * w * 0.5f, ny = dx / len * w * 0.5f;
    fillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
  }

  void fillRect(float x, float y, float w, float h, Color c) {
    SDL_Color sc = ToSdl(c);
    SDL_SetRenderDrawColor(renderer, sc.r, sc.g, sc.b, sc.a);
    SDL_FRect r{x, y, w, h};
    SDL_RenderFillRectF(renderer, &r);
  }

  void roundedRect(float x, float y, float w, float h, float rad, Color c) {
    // A radius above half a side would give the strips below a negative size. For a box of 100 by
    // 30 a radius of 18 becomes 15, and the side strips shrink to nothing.
    rad = std::min({rad, w / 2, h / 2});
    fillRect(x + rad, y, w - 2 * rad, h, c);
    fillRect(x, y + rad, rad, h - 2 * rad, c);
    fillRect(x + w - rad, y + rad, rad, h - 2 * rad, c);
    // The corner circles sit one radius in from both edges and fill what the three strips leave
    // out.
    for (auto [cx, cy] : {std::pair{x + rad, y + rad},
                          {x + w - rad, y + rad},
                          {x + rad, y + h - rad},
                          {x + w - rad, y + h - rad}})
      fillCircle({cx, cy}, rad, c, 12);
  }

  void drawText(const std::string& s, float x, float y, float w, float h, int px, Color c,
                engine::TextAlign align) {
    // The box width is also the wrap width, so long texts break into lines inside the box.
    const CachedText* t = text(s, px, c, static_cast<int>(w), align);
    if (!t || !t->tex)
      return;
    float tx = x;
    if (align == engine::TextAlign::Center)
      tx = x + (w - static_cast<float>(t->w)) / 2;
    if (align == engine::TextAlign::Right)
      tx = x + w - static_cast<float>(t->w);
    // Centres the text vertically for each alignment: a texture 30 high in a box of 50 starts 10
    // below the top. A text taller than its box sticks out equally above and below.
    float ty = y + (h - static_cast<float>(t->h)) / 2;
    SDL_FRect dst{tx, ty, static_cast<float>(t->w), static_cast<float>(t->h)};
    SDL_RenderCopyF(renderer, t->tex, nullptr, &dst);
  }

  // ------------------------------------------------------------ sound
  void beep(const std::string& clip) {
    // Without a device the game runs silent, which open allows.
    if (!audio)
      return;
    // No sound file is played; the clip's name just picks one of two synthesised sounds, a noisy
    // low rumble or a short high tick.
    bool boom = clip.find("boom") != std::string::npos || clip.find("kill") != std::string::npos ||
                clip.find("explo") != std::string::npos;
    float seconds = boom ? 0.25f : 0.05f;
    // At 44100 samples a second, 0.25 s makes 11025 samples and 0.05 s makes 2205.
    int n = static_cast<int>(seconds * kSampleRate);
    std::vector<float> buf(static_cast<size_t>(n));
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < n; ++i) {
      float t = static_cast<float>(i) / kSampleRate;
      // An exponential fade; the tick decays about four times as fast as the rumble, so both are
      // almost silent when the buffer ends.
      float env = std::exp(-t * (boom ? 14.0f : 60.0f));
      float s = boom ? u(noise) * 0.6f + 0.4f * std::sin(2 * engine::kPi * 90 * t)
                     : std::sin(2 * engine::kPi * 1200 * t);
      buf[static_cast<size_t>(i)] = 0.25f * env * s;
    }
    // The limit is one second of mono float samples, 176400 bytes. Queued sounds play one after
    // another, so without dropping the backlog a burst of shots would be heard long after it
    // happened.
    if (SDL_GetQueuedAudioSize(audio) > kSampleRate * sizeof(float))
      SDL_ClearQueuedAudio(audio);
    SDL_QueueAudio(audio, buf.data(), static_cast<Uint32>(buf.size() * sizeof(float)));
  }

  void playNewSounds(engine::World& world) {
    for (auto* src : world.FindObjectsOfType<engine::AudioSource>()) {
      auto it = heard.find(src);
      engine::ObjectId owner = src->gameObject().id();
      // A source seen for the first time, or an address now used by another object, just has its
      // count noted. Comparing it with the former owner's count would trigger or swallow sounds
      // wrongly.
      if (it == heard.end() || !(it->second.first == owner)) {
        heard[src] = {owner, src->playCount()};
        continue;
      }
      // However many plays were started since the last frame, they make one beep.
      if (src->playCount() > it->second.second)
        beep(src->clip);
      it->second.second = src->playCount();
    }
  }
};

bool DesktopFrontend::DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  // SDL is not asked unless X11 or Wayland is named by a variable that is not empty.
  if ((!x || !*x) && (!wl || !*wl))
    return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return false;
  // This shuts down SDL as a whole, so the probe belongs before open and must not run while a
  // window is up.
  SDL_Quit();
  return true;
}

DesktopFrontend::DesktopFrontend(engine::World& world, FrontendOptions options)
    : impl_(std::make_unique<Impl>()), world_(world), options_(std::move(options)) {}

DesktopFrontend::~DesktopFrontend() = default;

bool DesktopFrontend::open(std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error)
      *error = std::string("SDL could not start video: ") + SDL_GetError();
    return false;
  }
  // Sound only where a sound device or server exists (otherwise the audio libraries complain).
  std::error_code ec;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  bool soundServer = runtime && (std::filesystem::exists(std::filesystem::path(runtime) / "pulse", ec) ||
                                 std::filesystem::exists(std::filesystem::path(runtime) / "pipewire-0", ec));
  // Sound is optional: when no device is found or it cannot be opened, audio stays 0 and open
  // carries on.
  if ((soundServer || std::filesystem::exists("/dev/snd", ec)) && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    // The last 0 allows no deviation from the wanted format, so SDL converts where the hardware
    // differs and beep can queue mono floats unconditionally. No callback is set, which
    // SDL_QueueAudio requires.
    impl_->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // SDL opens devices paused; queued samples would wait unheard without this.
    if (impl_->audio)
      SDL_PauseAudioDevice(impl_->audio, 0);
  }
  impl_->window =
      SDL_CreateWindow("Mirrorshot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.windowWidth,
                       options_.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl_->window) {
    if (error)
      *error = std::string("SDL could not open a window: ") + SDL_GetError();
    // What was opened so far is not released here; the destructor of Impl does that.
    return false;
  }
  impl_->renderer =
      SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // The software renderer is the fallback for machines without usable acceleration. It is asked
  // for without vsync.
  if (!impl_->renderer)
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!impl_->renderer) {
    if (error)
      *error = std::string("SDL could not create a renderer: ") + SDL_GetError();
    return false;
  }
  // With a logical size SDL also converts mouse events to these units, so run compares event
  // positions with 720 and 1280 directly.
  SDL_RenderSetLogicalSize(impl_->renderer, kLogicalW, kLogicalH);
  SDL_SetRenderDrawBlendMode(impl_->renderer, SDL_BLENDMODE_BLEND);
  if (TTF_Init() == 0) {
    // Each candidate is opened for reading and closed again just to see that it is there; font
    // opens it later for each size.
    for (const char* p : kFontCandidates)
      if (SDL_RWops* rw = SDL_RWFromFile(p, "rb")) {
        SDL_RWclose(rw);
        impl_->fontPath = p;
        break;
      }
  }
  if (impl_->fontPath.empty())
    engine::Log::get().warning("No font found: texts are not drawn");
  world_.setScreenSize(kLogicalW, kLogicalH);
  return true;
}

namespace {

// Answers a pointer to a static constant so that null can stand for a key the game does not know;
// callers must test it.
engine::KeyCode const* MapKey(SDL_Keycode k) {
  static const engine::KeyCode esc = engine::KeyCode::Escape, space = engine::KeyCode::Space,
                               ret = engine::KeyCode::Return, back = engine::KeyCode::Backspace;
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return &esc;
    case SDLK_SPACE:
      return &space;
    case SDLK_RETURN:
      return &ret;
    case SDLK_BACKSPACE:
      return &back;
    default:
      return nullptr;
  }
}

// Pointer position in the world's screen pixels (origin bottom left).
engine::Vec2 ToWorldScreen(float lx, float ly) {
  // SDL counts y downwards and the world upwards: a tap at the top, ly = 0, becomes y = 1280.
  return {lx, static_cast<float>(kLogicalH) - ly};
}

}  // namespace

long DesktopFrontend::run() {
  Impl& d = *impl_;
  auto last = std::chrono::steady_clock::now();
  std::vector<ShownAd> ads;
  for (;;) {
    // One snapshot serves both the input and the drawing of this frame, so a tap is judged against
    // the same list of ads that is painted.
    ads = overlay_ ? overlay_->showing() : std::vector<ShownAd>{};
    bool fullscreenAd = std::any_of(ads.begin(), ads.end(), [](const ShownAd& a) { return !a.banner; });
    SDL_Event ev;
    bool closed = false;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT:
          closed = true;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (auto* k = MapKey(ev.key.keysym.sym))
            world_.input().setKey(*k, ev.type == SDL_KEYDOWN);
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.button == SDL_BUTTON_LEFT) {
            if (fullscreenAd && overlay_) {
              // The ad covers the game: a tap on its close button closes it, others do nothing.
              float x = static_cast<float>(ev.button.x), y = static_cast<float>(ev.button.y);
              // The tap zone is the top right square of 140 units, larger than the drawn button,
              // whose circle of radius 44 is centred at (650, 70). A miss by a few pixels still
              // closes the ad.
              if (x > kLogicalW - 140 && y < 140)
                for (auto& a : ads)
                  if (!a.banner) {
                    overlay_->close(a.id);
                    break;
                  }
            } else {
              world_.input().pushPointerDown(
                  ToWorldScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
            }
          }
          break;
        case SDL_MOUSEBUTTONUP:
          // Unlike presses, releases reach the world even under a full-screen ad, so a press begun
          // before the ad appeared still ends.
          if (ev.button.button == SDL_BUTTON_LEFT)
            world_.input().pushPointerUp(
                ToWorldScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
          break;
        case SDL_MOUSEMOTION:
          world_.input().setPointerPosition(
              ToWorldScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
          break;
        default:
          break;
      }
    }
    // Leaves before the world is stepped, so the frame in which the window is closed is not
    // counted.
    if (closed)
      break;
    if (options_.beforeFrame)
      options_.beforeFrame(world_);
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    // A fixed step makes the simulated time independent of how fast frames are drawn.
    if (options_.fixedStep)
      dt = 0.02f;
    // After a stall of 2 s, for instance while the window is dragged, the world advances by 0.05 s
    // and not by a leap. The lower limit keeps the step above zero.
    dt = std::clamp(dt, 0.001f, 0.05f);

    SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
    SDL_RenderClear(d.renderer);
    // draw is reached through this hook and not by a direct call, so the clear has to come before
    // Step, and the ads and the present after it.
    world_.setDrawHook([this](engine::World& w) { draw(w); });
    world_.Step(dt);
    ++d.frame;
    drawAds(ads);
    d.playNewSounds(world_);
    // Taken before the present, since the contents of the back buffer are not defined after it.
    // The counter was already raised, so the first frame is number 1.
    if (options_.screenshotFrame >= 0 && d.frame == options_.screenshotFrame &&
        !options_.screenshotPath.empty())
      saveScreenshot(options_.screenshotPath);
    SDL_RenderPresent(d.renderer);
    if (world_.quitRequested())
      break;
    if (options_.shouldStop && options_.shouldStop())
      break;
    // A negative maxFrames means no limit. The frame just drawn is already counted, so 3 ends the
    // run after the third.
    if (options_.maxFrames >= 0 && d.frame >= options_.maxFrames)
      break;
  }
  if (!options_.screenshotPath.empty() && options_.screenshotFrame < 0)
    saveScreenshot(options_.screenshotPath);
  return d.frame;
}

void DesktopFrontend::draw(engine::World& w) {
  Impl& d = *impl_;
  engine::Camera* cam = engine::Camera::main(w);
  // A world without a camera still gets a background and its interface; meshes and lines are left
  // out.
  Color bg = cam ? cam->background : Color{0.08f, 0.09f, 0.12f, 1};
  d.fillRect(0, 0, kLogicalW, kLogicalH, bg);
  if (cam) {
    // orthographicSize is half the visible height, so a size of 5 shows 10 units in 1280 pixels,
    // or 128 pixels for a unit.
    float pxPerUnit = static_cast<float>(kLogicalH) / (2 * cam->orthographicSize);
    auto project = [&](Vec3 p) {
      Vec3 s = cam->WorldToScreenPoint(p);
      return SDL_FPoint{s.x, static_cast<float>(kLogicalH) - s.y};
    };
    // Meshes from the lowest to the highest, so the board lies under what stands on it.
    std::vector<engine::MeshRenderer*> meshes;
    for (auto* m : w.FindObjectsOfType<engine::MeshRenderer>())
      if (m->isActiveAndEnabled())
        meshes.push_back(m);
    // There is no depth buffer, so painting order decides what covers what. The stable sort keeps
    // meshes of equal height in the order found, so the sort itself adds no flicker between them.
    std::stable_sort(meshes.begin(), meshes.end(), [](auto* a, auto* b) {
      return a->transform().position().y < b->transform().position().y;
    });
    for (auto* m : meshes) {
      const engine::Transform& t = m->transform();
      Vec3 s = engine::Scale(m->size, t.lossyScale());
      Color c = m->material.color;
      // An object whose animator has "die" set is drawn at 35 percent of its opacity, which stands
      // in for a death animation.
      if (auto* an = m->gameObject().GetComponentInChildren<engine::Animator>(); an && an->GetBool("die"))
        c.a *= 0.35f;
      switch (m->mesh) {
        case engine::MeshKind::Box:
        case engine::MeshKind::Quad: {
          // Only the top face is drawn: its four corners lie half the height above the centre and
          // are turned with the object before projection.
          std::vector<SDL_FPoint> pts;
          for (auto [sx, sz] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
            pts.push_back(project(t.position() + t.rotation() * Vec3{sx * s.x, 0.5f * s.y, sz * s.z}));
          d.fillPolygon(pts, Shade(c, 0.7f));
          // A slightly inset top face gives boxes an edge.
          std::vector<SDL_FPoint> inner;
          // Takes 0.08 units off each dimension, 0.04 per side, and stops at zero so that a thin
          // wall does not turn inside out.
          float ix = std::max(0.0f, s.x - 0.08f), iz = std::max(0.0f, s.z - 0.08f);
          for (auto [sx, sz] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
            inner.push_back(project(t.position() + t.rotation() * Vec3{sx * ix, 0.5f * s.y, sz * iz}));
          d.fillPolygon(inner, c);
          break;
        }
        case engine::MeshKind::Sphere:
        case engine::MeshKind::Cylinder:
        case engine::MeshKind::Capsule: {
          SDL_FPoint p = project(t.position());
          // Round shapes are drawn as circles whose radius follows the larger horizontal extent;
          // height plays no part.
          float r = 0.5f * std::max(s.x, s.z) * pxPerUnit;
          d.fillCircle(p, r, Shade(c, 0.7f));
          d.fillCircle(p, r * 0.8f, c);
          break;
        }
      }
    }
    for (auto* l : w.FindObjectsOfType<engine::LineRenderer>()) {
      if (!l->isActiveAndEnabled())
        continue;
      const auto& pts = l->points();
      // Lines come after the meshes and so lie over them. The minimum of 2 pixels keeps thin ones
      // visible.
      for (size_t i = 1; i < pts.size(); ++i)
        d.thickLine(project(pts[i - 1]), project(pts[i]), std::max(2.0f, l->width * pxPerUnit), l->color);
    }
  }
  // Overlay: panels and buttons by order, then texts on top.
  struct Item {
    int order;
    size_t seq;
    std::function<void()> paint;
  };
  std::vector<Item> items;
  size_t seq = 0;
  auto toPx = [](const engine::Rect& r) {
    // Interface rectangles are fractions of the screen with the origin at the bottom left. With y
    // = 0.1 and h = 0.2 the top edge lies at (1 - 0.1 - 0.2) * 1280 = 896 pixels.
    return SDL_FRect{r.x * kLogicalW, (1 - r.y - r.h) * kLogicalH, r.w * kLogicalW, r.h * kLogicalH};
  };
  for (auto* p : w.FindObjectsOfType<engine::UIPanel>()) {
    if (!p->isActiveAndEnabled())
      continue;
    SDL_FRect r = toPx(p->rect);
    Color c = p->color;
    // The rectangle and colour are captured by value because they are locals of this loop turn and
    // the painting happens after it.
    items.push_back({p->order, seq++, [&d, r, c] { d.roundedRect(r.x, r.y, r.w, r.h, 18, c); }});
  }
  for (auto* b : w.FindObjectsOfType<engine::UIButton>()) {
    if (!b->isActiveAndEnabled())
      continue;
    SDL_FRect r = toPx(b->rect);
    Color c = b->interactable ? b->color : Shade(b->color, 0.5f);
    items.push_back({b->order, seq++, [&d, r, c] {
                       // A darker copy 6 pixels lower goes first and shows beneath the button as a
                       // raised edge.
                       d.roundedRect(r.x, r.y + 6, r.w, r.h, 22, Shade(c, 0.55f));
                       d.roundedRect(r.x, r.y, r.w, r.h, 22, c);
                     }});
  }
  // Equal orders fall back to the sequence number. Panels were collected first, so a button lies
  // over a panel of the same order.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return std::tie(a.order, a.seq) < std::tie(b.order, b.seq);
  });
  for (auto& it : items)
    it.paint();
  for (auto* t : w.FindObjectsOfType<engine::UIText>()) {
    if (!t->isActiveAndEnabled())
      continue;
    SDL_FRect r = toPx(t->rect);
    // The font size is a fraction of the screen height: 0.03 gives 38 pixels.
    int px = static_cast<int>(t->fontSize * kLogicalH);
    d.drawText(t->text, r.x, r.y, r.w, r.h, px, t->color, t->align);
  }
}

void DesktopFrontend::drawAds(const std::vector<ShownAd>& ads) {
  Impl& d = *impl_;
  for (const ShownAd& a : ads) {
    if (a.banner) {
      float h = 110;
      float y = a.top ? 0 : kLogicalH - h;
      d.fillRect(0, y, kLogicalW, h, {0.95f, 0.95f, 0.9f, 1});
      // The coloured line runs along the side that faces the game: the lower edge of a top banner,
      // the upper edge of a bottom one.
      d.fillRect(0, a.top ? y + h - 4 : y, kLogicalW, 4, {0.8f, 0.6f, 0.1f, 1});
      d.drawText("Test ad  " + a.network + " " + a.kind, 20, y + 10, kLogicalW - 40, 50, 30,
                 {0.1f, 0.1f, 0.1f, 1}, engine::TextAlign::Left);
      d.drawText(a.unitId, 20, y + 56, kLogicalW - 40, 40, 20, {0.35f, 0.35f, 0.35f, 1},
                 engine::TextAlign::Left);
    } else {
      d.fillRect(0, 0, kLogicalW, kLogicalH, {0.05f, 0.05f, 0.08f, 0.96f});
      d.roundedRect(60, 360, kLogicalW - 120, 520, 30, {0.95f, 0.95f, 0.9f, 1});
      d.drawText("Test ad", 60, 400, kLogicalW - 120, 90, 64, {0.1f, 0.1f, 0.1f, 1},
                 engine::TextAlign::Center);
      d.drawText(a.network + "  " + a.kind, 60, 520, kLogicalW - 120, 60, 36, {0.2f, 0.2f, 0.3f, 1},
                 engine::TextAlign::Center);
      d.drawText(a.unitId, 60, 600, kLogicalW - 120, 50, 22, {0.4f, 0.4f, 0.4f, 1},
                 engine::TextAlign::Center);
      char left[64];
      // The countdown is held at zero, so an ad that has outlived its time does not show negative
      // seconds.
      std::snprintf(left, sizeof left, "closes in %.0f s", std::max(0.0, a.secondsLeft));
      d.drawText(left, 60, 720, kLogicalW - 120, 50, 28, {0.3f, 0.3f, 0.3f, 1}, engine::TextAlign::Center);
      d.fillCircle({kLogicalW - 70.0f, 70.0f}, 44, {0.9f, 0.9f, 0.9f, 1});
      // The 88 by 88 box has its centre at (650, 70), the same as the circle above; both must move
      // together, and with the tap zone in run.
      d.drawText("X", kLogicalW - 114.0f, 26, 88, 88, 48, {0.1f, 0.1f, 0.1f, 1}, engine::TextAlign::Center);
    }
  }
}

bool DesktopFrontend::saveScreenshot(const std::filesystem::path& file) {
  Impl& d = *impl_;
  int w = 0, h = 0;
  // Asks for the size in real pixels, which differs from the logical 720 by 1280 when the window
  // is scaled.
  SDL_GetRendererOutputSize(d.renderer, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s)
    return false;
  // The file is written only if the pixels could be read. The format is BMP whatever the file's
  // extension says.
  bool ok = SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            SDL_SaveBMP(s, file.c_str()) == 0;
  SDL_FreeSurface(s);
  if (ok)
    engine::Log::get().info("Screenshot written to " + file.string());
  else
    engine::Log::get().error("Screenshot could not be written to " + file.string() + ": " + SDL_GetError());
  return ok;
}

}  // namespace app
