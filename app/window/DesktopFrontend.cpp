// SDL2 window frontend: input, frame stepping, drawing and sound.
#include "app/window/DesktopFrontend.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/window/AdOverlay.h"
#include "app/window/FontLookup.h"
#include "app/window/SoundSynth.h"
#include "app/window/WindowIcon.h"
#include "app/window/WindowState.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/Platform.h"
#include "engine/ShareSheet.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/GameScenes.h"

namespace app {

using engine::Color;
using engine::Vec3;

namespace {

constexpr int kLogicalW = 720;
constexpr int kLogicalH = 1280;
constexpr float kBannerH = game::kBannerStrip * kLogicalH;
// While the picture has not changed for this many frames the loop steps the world at the idle
// rate, waking at once for any event.
constexpr long kIdleAfterFrames = 30;
constexpr int kIdleWaitMs = 50;
// How long the last picture of a scene takes to fade out over the next scene.
constexpr float kCrossFadeSeconds = 0.3f;
// Meshes whose middle lies above the board's top are drawn over the lines.
constexpr float kAboveBoardY = 0.5f;

SDL_Color ToSdl(Color c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

Color Shade(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

// A running hash of what a frame shows (FNV-1a over the values drawn).
class PictureHash {
 public:
  void add(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
      h_ = (h_ ^ p[i]) * 1099511628211ull;
  }
  void add(float v) { add(&v, sizeof v); }
  void add(int v) { add(&v, sizeof v); }
  void add(bool v) { add(static_cast<int>(v)); }
  void add(Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(Color c) {
    add(c.r);
    add(c.g);
    add(c.b);
    add(c.a);
  }
  void add(const engine::Rect& r) {
    add(r.x);
    add(r.y);
    add(r.w);
    add(r.h);
  }
  void add(const std::string& s) {
    add(s.data(), s.size());
    add(static_cast<int>(s.size()));
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

// The share sheet of the window: the shared text also goes to the clipboard.
class ClipboardShareSheet : public engine::ShareSheet {
 public:
  void share(const std::string& subject, const std::string& text) override {
    engine::ShareSheet::share(subject, text);
    const std::string all = subject.empty() ? text : subject + "\n" + text;
    if (SDL_SetClipboardText(all.c_str()) != 0)
      engine::Log::get().warning(std::string("Share: the clipboard is not available: ") + SDL_GetError());
  }
};

}  // namespace

struct DesktopFrontend::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_AudioDeviceID audio = 0;
  std::string fontPath;
  TTF_Font* face = nullptr;
  int facePx = 0;
  bool faceFailed = false;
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
  std::unordered_map<const engine::AudioSource*, std::pair<engine::ObjectId, int>> heard;
  std::map<std::string, std::vector<float>> sounds;  // rendered clips
  long frame = 0;
  long drawn = 0;
  uint64_t lastPicture = 0;
  long sameFrames = 0;          // frames in a row whose picture was the one drawn before
  bool mustDraw = true;         // an event or a window change asks for a fresh picture
  bool inspectorShown = false;  // F2: the ad mediation inspector over the game
  bool pressToWorld = false;    // the pointer press in progress went to the scene (not an ad)
  bool isFullscreen = false;
  WindowGeometry windowed;            // the last windowed size
  std::filesystem::path pendingShot;  // written after the next drawn frame
  bool clipboardShare = false;        // the platform shares through this window's clipboard
  SDL_Texture* fadeTex = nullptr;     // the last picture of the scene before, while it fades out
  float fadeLeft = 0;                 // seconds of the cross-fade left
  bool fadeStarts = false;            // the cross-fade's first frame is still to come

  ~Impl() {
    if (fadeTex)
      SDL_DestroyTexture(fadeTex);
    if (clipboardShare && engine::Platform::installed())
      engine::Platform::get().setShareSheet(std::make_unique<engine::ShareSheet>());
    for (auto& [k, t] : texts)
      if (t.tex)
        SDL_DestroyTexture(t.tex);
    if (face)
      TTF_CloseFont(face);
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

  // The one face, set to `px` (one face at any size: each open face of a CJK font costs
  // megabytes).
  TTF_Font* font(int px) {
    px = std::clamp(px, 8, 160);
    if (!face && !fontPath.empty() && !faceFailed) {
      face = TTF_OpenFont(fontPath.c_str(), px);
      faceFailed = face == nullptr;
      facePx = px;
    }
    if (face && px != facePx && TTF_SetFontSize(face, px) == 0)
      facePx = px;
    return face;
  }

  // The font at `px`, or smaller where needed so that the widest line of `s` fits `width` and all
  // its lines fit `height` (at least 60% of `px`).
  TTF_Font* fitFont(const std::string& s, int px, int width, int height) {
    TTF_Font* f = font(px);
    if (!f || width <= 0)
      return f;
    int widest = 0, lines = 0;
    size_t from = 0;
    for (;;) {
      size_t to = s.find('\n', from);
      std::string line = s.substr(from, to == std::string::npos ? std::string::npos : to - from);
      int w = 0, h = 0;
      if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0)
        widest = std::max(widest, w);
      ++lines;
      if (to == std::string::npos)
        break;
      from = to + 1;
    }
    const float total = static_cast<float>(TTF_FontLineSkip(f) * lines);
    float k = std::min(1.0f, static_cast<float>(width) / static_cast<float>(std::max(1, widest)));
    if (height > 0)
      k = std::min(k, static_cast<float>(height) / std::max(1.0f, total));
    if (k >= 1.0f)
      return f;
    return font(std::max(static_cast<int>(static_cast<float>(px) * 0.6f),
                         static_cast<int>(static_cast<float>(px) * k)));
  }

  // A text rendered in white (drawText tints it), at `px` fitted to its box. Callers pass sizes in
  // steps (see drawText), so growing or pulsing labels reuse a few textures.
  const CachedText* text(const std::string& s, int px, int wrapWidth, int boxHeight,
                         engine::TextAlign align) {
    if (s.empty())
      return nullptr;
    const SDL_Color sc{255, 255, 255, 255};
    TextKey key{s + '\x1f' + std::to_string(wrapWidth) + 'x' + std::to_string(boxHeight) +
                    static_cast<char>('0' + static_cast<int>(align)),
                px, 0};
    auto it = texts.find(key);
    if (it != texts.end()) {
      it->second.lastUsed = frame;
      return &it->second;
    }
    TTF_Font* f = fitFont(s, px, wrapWidth, boxHeight);
    if (!f)
      return nullptr;
    TTF_SetFontWrappedAlign(f, align == engine::TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                               : align == engine::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_LEFT);
    // Lines break where the text says only; the size was chosen so that every line fits.
    SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), sc, 0);
    if (!surf)
      return nullptr;
    CachedText ct;
    ct.tex = SDL_CreateTextureFromSurface(renderer, surf);
    ct.w = surf->w;
    ct.h = surf->h;
    ct.lastUsed = frame;
    SDL_FreeSurface(surf);
    if (texts.size() >= kMaxTexts)
      evictTexts();
    return &(texts[key] = ct);
  }

  // Drops the textures used longest ago (never those of this frame) down to three quarters of
  // the cap.
  static constexpr size_t kMaxTexts = 96;
  void evictTexts() {
    std::vector<std::pair<long, TextKey>> old;
    for (const auto& [k, t] : texts)
      if (t.lastUsed < frame)
        old.push_back({t.lastUsed, k});
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [used, k] : old) {
      if (texts.size() <= kMaxTexts * 3 / 4)
        break;
      auto it = texts.find(k);
      SDL_DestroyTexture(it->second.tex);
      texts.erase(it);
    }
  }

  // ------------------------------------------------------------ primitives
  void fillPolygon(const std::vector<SDL_FPoint>& pts, Color c) {
    if (pts.size() < 3)
      return;
    SDL_Color sc = ToSdl(c);
    std::vector<SDL_Vertex> v;
    v.reserve((pts.size() - 2) * 3);
    for (size_t i = 1; i + 1 < pts.size(); ++i)
      for (size_t k : {size_t{0}, i, i + 1})
        v.push_back({pts[k], sc, {0, 0}});
    SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
  }

  void fillCircle(SDL_FPoint c, float r, Color col, int segments = 28) {
    std::vector<SDL_FPoint> pts;
    for (int i = 0; i < segments; ++i) {
      float a = static_cast<float>(i) * 2.0f * engine::kPi / static_cast<float>(segments);
      pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    fillPolygon(pts, col);
  }

  void thickLine(SDL_FPoint a, SDL_FPoint b, float w, Color c) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len < 0.01f)
      return;
    float nx = -dy / len * w * 0.5f, ny = dx / len * w * 0.5f;
    fillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
  }

  void fillRect(float x, float y, float w, float h, Color c) {
    SDL_Color sc = ToSdl(c);
    SDL_SetRenderDrawColor(renderer, sc.r, sc.g, sc.b, sc.a);
    SDL_FRect r{x, y, w, h};
    SDL_RenderFillRectF(renderer, &r);
  }

  // One convex outline filled once, so a translucent rectangle shows no darker overlaps.
  void roundedRect(float x, float y, float w, float h, float rad, Color c) {
    if (c.a <= 0 || w <= 0 || h <= 0)
      return;
    rad = std::min({rad, w / 2, h / 2});
    if (rad < 0.5f) {
      fillRect(x, y, w, h, c);
      return;
    }
    constexpr int kArc = 6;
    std::vector<SDL_FPoint> pts;
    pts.reserve(4 * (kArc + 1));
    const std::pair<float, float> centres[] = {
        {x + w - rad, y + h - rad}, {x + rad, y + h - rad}, {x + rad, y + rad}, {x + w - rad, y + rad}};
    for (int corner = 0; corner < 4; ++corner)
      for (int i = 0; i <= kArc; ++i) {
        const float a = (static_cast<float>(corner) + static_cast<float>(i) / kArc) * 0.5f * engine::kPi;
        pts.push_back(
            {centres[corner].first + rad * std::cos(a), centres[corner].second + rad * std::sin(a)});
      }
    fillPolygon(pts, c);
  }

  void drawText(const std::string& s, float x, float y, float w, float h, int px, Color c,
                engine::TextAlign align) {
    // Rendered at a size in steps of 2 px (4 px above 24 px) and scaled to the exact size, so a
    // label that grows over a few frames does not render a texture per frame.
    const int step = px > 24 ? 4 : 2;
    const int stepped = std::max(8, (px + step / 2) / step * step);
    const float k = static_cast<float>(px) / static_cast<float>(stepped);
    const CachedText* t = text(s, stepped, static_cast<int>(w / k), static_cast<int>(h / k), align);
    if (!t || !t->tex)
      return;
    const float tw = static_cast<float>(t->w) * k, th = static_cast<float>(t->h) * k;
    float tx = x;
    if (align == engine::TextAlign::Center)
      tx = x + (w - tw) / 2;
    if (align == engine::TextAlign::Right)
      tx = x + w - tw;
    float ty = y + (h - th) / 2;
    SDL_FRect dst{tx, ty, tw, th};
    const SDL_Color sc = ToSdl(c);
    SDL_SetTextureColorMod(t->tex, sc.r, sc.g, sc.b);
    SDL_SetTextureAlphaMod(t->tex, sc.a);
    SDL_RenderCopyF(renderer, t->tex, nullptr, &dst);
  }

  // ------------------------------------------------------------ sound
  void play(const std::string& clip) {
    if (!audio)
      return;
    auto it = sounds.find(clip);
    if (it == sounds.end())
      it = sounds.emplace(clip, SoundSynth::Render(clip)).first;
    const std::vector<float>& buf = it->second;
    // Sounds never pile up behind one another for more than a moment.
    if (SDL_GetQueuedAudioSize(audio) > SoundSynth::kSampleRate * sizeof(float) / 4)
      SDL_ClearQueuedAudio(audio);
    SDL_QueueAudio(audio, buf.data(), static_cast<Uint32>(buf.size() * sizeof(float)));
  }

  void playNewSounds(engine::World& world) {
    for (auto* src : world.FindObjectsOfType<engine::AudioSource>()) {
      auto it = heard.find(src);
      engine::ObjectId owner = src->gameObject().id();
      if (it == heard.end() || !(it->second.first == owner)) {
        heard[src] = {owner, src->playCount()};
        continue;
      }
      if (src->playCount() > it->second.second)
        play(src->clip);
      it->second.second = src->playCount();
    }
  }
};

namespace {

// What a frame would show: the camera, every visible mesh, line and overlay element, and the
// ads on screen. Two frames with the same value look the same.
uint64_t pictureOf(const engine::World& w, const std::vector<ShownAd>& ads) {
  PictureHash h;
  if (const engine::Camera* cam = engine::Camera::main(w)) {
    h.add(cam->transform().position());
    h.add(cam->orthographicSize);
    h.add(cam->background);
  }
  for (auto* m : w.FindObjectsOfType<engine::MeshRenderer>()) {
    if (!m->isActiveAndEnabled())
      continue;
    const engine::Transform& t = m->transform();
    h.add(t.position());
    const engine::Quat q = t.rotation();
    h.add(Vec3{q.x, q.y, q.z});
    h.add(q.w);
    h.add(t.lossyScale());
    h.add(m->size);
    h.add(m->material.color);
    h.add(static_cast<int>(m->mesh));
    if (auto* an = m->gameObject().GetComponent<engine::Animator>())
      h.add(an->GetBool("die"));
  }
  for (auto* l : w.FindObjectsOfType<engine::LineRenderer>()) {
    if (!l->isActiveAndEnabled())
      continue;
    h.add(l->color);
    h.add(l->width);
    h.add(static_cast<int>(l->points().size()));
    for (const Vec3& p : l->points())
      h.add(p);
  }
  for (auto* p : w.FindObjectsOfType<engine::UIPanel>())
    if (p->isActiveAndEnabled()) {
      h.add(p->rect);
      h.add(p->color);
      h.add(p->order);
    }
  for (auto* b : w.FindObjectsOfType<engine::UIButton>())
    if (b->isActiveAndEnabled()) {
      h.add(b->rect);
      h.add(b->color);
      h.add(b->interactable);
      h.add(b->order);
    }
  for (auto* t : w.FindObjectsOfType<engine::UIText>())
    if (t->isActiveAndEnabled()) {
      h.add(t->text);
      h.add(t->rect);
      h.add(t->fontSize);
      h.add(t->color);
      h.add(static_cast<int>(t->align));
    }
  for (const ShownAd& a : ads) {
    h.add(a.id);
    h.add(a.banner);
    h.add(a.top);
    h.add(a.network);
    h.add(a.kind);
    h.add(a.unitId);
    h.add(static_cast<int>(std::ceil(std::max(0.0, a.secondsLeft))));
  }
  return h.value();
}

}  // namespace

namespace {

// A GPU the GL driver can render on: a DRM render node this process may open.
bool GpuAvailable() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("renderD", 0) == 0 && access(e.path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

}  // namespace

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
    : impl_(std::make_unique<Impl>()), world_(world), options_(std::move(options)) {}

DesktopFrontend::~DesktopFrontend() {
  Impl& d = *impl_;
  if (d.window && !options_.windowStateFile.empty() && d.windowed.width > 0) {
    WindowGeometry g = d.windowed;
    g.fullscreen = d.isFullscreen;
    if (!WindowState::Save(options_.windowStateFile, g))
      engine::Log::get().warning("Window size could not be remembered in " +
                                 options_.windowStateFile.string());
  }
}

bool DesktopFrontend::open(std::string* error) {
  Impl& d = *impl_;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error)
      *error = std::string("SDL could not start video: ") + SDL_GetError();
    return false;
  }
  // Touches arrive as touch events; SDL's mouse events made from them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Sound only where a sound device or server exists (otherwise the audio libraries complain).
  std::error_code ec;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  bool soundServer = runtime && (std::filesystem::exists(std::filesystem::path(runtime) / "pulse", ec) ||
                                 std::filesystem::exists(std::filesystem::path(runtime) / "pipewire-0", ec));
  if ((soundServer || std::filesystem::exists("/dev/snd", ec)) && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = SoundSynth::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    d.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (d.audio)
      SDL_PauseAudioDevice(d.audio, 0);
  }
  if (!d.audio)
    engine::Log::get().info("No audio device found: the game plays without sound");

  // The largest portrait size that fits the display's usable area with the window's frame, or
  // the size the player left the window at (made to fit this display).
  SDL_Rect usable{0, 0, 1280, 800};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
    SDL_GetDisplayBounds(0, &usable);
  d.window = SDL_CreateWindow("Mirrorshot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 360, 640,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!d.window) {
    if (error)
      *error = std::string("SDL could not open a window: ") + SDL_GetError();
    return false;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(d.window, &top, &left, &bottom, &right) != 0) {
    top = 32;  // a usual title bar, when the window manager does not say
    left = right = bottom = 2;
  }
  const int fitW = usable.w - left - right, fitH = usable.h - top - bottom;
  WindowGeometry g = WindowState::FitPortrait(fitW, fitH);
  if (options_.windowWidth > 0 && options_.windowHeight > 0)
    g = {options_.windowWidth, options_.windowHeight, false};
  else if (!options_.windowStateFile.empty())
    if (auto stored = WindowState::Load(options_.windowStateFile))
      g = WindowState::Clamp(*stored, fitW, fitH);
  d.windowed = {g.width, g.height, false};
  SDL_SetWindowSize(d.window, g.width, g.height);
  SDL_SetWindowPosition(d.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_SetWindowMinimumSize(d.window, WindowState::kMinSide, WindowState::kMinSide * 16 / 9);
  {
    std::vector<uint32_t> icon = WindowIcon::Pixels();
    if (SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), WindowIcon::kSize, WindowIcon::kSize, 32,
                                               WindowIcon::kSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
      SDL_SetWindowIcon(d.window, s);
      SDL_FreeSurface(s);
    }
  }
  SDL_ShowWindow(d.window);
  if (g.fullscreen)
    setFullscreen(true);

  // Vsync where the display has it (SDL_RENDER_VSYNC=0 turns it off); the frame limiter holds
  // 60 fps either way. Without a GPU the GL renderer would be a software rasterizer (a JIT
  // compiler and a thread per core, some 90 MB) doing what SDL's own software renderer does for
  // this picture at a fraction of the cost: then that one is used (SDL_RENDER_DRIVER still decides
  // when set).
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if ((!driver || !*driver) && !GpuAvailable()) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!d.renderer)
    d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!d.renderer)
    d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
  if (!d.renderer) {
    if (error)
      *error = std::string("SDL could not create a renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RenderSetLogicalSize(d.renderer, kLogicalW, kLogicalH);
  SDL_SetRenderDrawBlendMode(d.renderer, SDL_BLENDMODE_BLEND);
  // The picture for the cross-fade between scenes (without render targets scenes just cut).
  d.fadeTex =
      SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kLogicalW, kLogicalH);
  if (d.fadeTex)
    SDL_SetTextureBlendMode(d.fadeTex, SDL_BLENDMODE_BLEND);
  if (SDL_RendererInfo info{}; SDL_GetRendererInfo(d.renderer, &info) == 0)
    engine::Log::get().info(std::string("Window drawn by the ") + info.name + " renderer");
  if (TTF_Init() == 0)
    d.fontPath = FontLookup::TextFont();
  if (d.fontPath.empty())
    engine::Log::get().warning("No font found through fontconfig: texts are not drawn");
  else
    engine::Log::get().info("Texts drawn with " + d.fontPath);
  if (engine::Platform::installed()) {
    engine::Platform::get().setShareSheet(std::make_unique<ClipboardShareSheet>());
    d.clipboardShare = true;
  }
  world_.setScreenSize(kLogicalW, kLogicalH);
  return true;
}

void DesktopFrontend::setFullscreen(bool on) {
  Impl& d = *impl_;
  if (!d.window || on == d.isFullscreen)
    return;
  if (on) {
    int w = 0, h = 0;
    SDL_GetWindowSize(d.window, &w, &h);
    d.windowed = {w, h, false};
  }
  if (SDL_SetWindowFullscreen(d.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    d.isFullscreen = on;
  d.mustDraw = true;
}

void DesktopFrontend::requestScreenshot(const std::filesystem::path& file) {
  impl_->pendingShot = file;
}

uint32_t DesktopFrontend::windowId() const {
  return impl_->window ? SDL_GetWindowID(impl_->window) : 0;
}

bool DesktopFrontend::fullscreen() const {
  return impl_->isFullscreen;
}

void DesktopFrontend::windowSize(int* w, int* h) const {
  SDL_GetWindowSize(impl_->window, w, h);
}

long DesktopFrontend::framesRun() const {
  return impl_->frame;
}

long DesktopFrontend::framesDrawn() const {
  return impl_->drawn;
}

namespace {

engine::KeyCode const* MapKey(SDL_Keycode k) {
  static const engine::KeyCode esc = engine::KeyCode::Escape, space = engine::KeyCode::Space,
                               ret = engine::KeyCode::Return, back = engine::KeyCode::Backspace;
  static const engine::KeyCode up = engine::KeyCode::Up, down = engine::KeyCode::Down,
                               left = engine::KeyCode::Left, right = engine::KeyCode::Right;
  switch (k) {
    case SDLK_UP:
      return &up;
    case SDLK_DOWN:
      return &down;
    case SDLK_LEFT:
      return &left;
    case SDLK_RIGHT:
      return &right;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return &esc;
    case SDLK_SPACE:
      return &space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return &ret;
    case SDLK_BACKSPACE:
      return &back;
    default:
      return nullptr;
  }
}

// Pointer position in the world's screen pixels (origin bottom left).
engine::Vec2 ToWorldScreen(float lx, float ly) {
  return {lx, static_cast<float>(kLogicalH) - ly};
}

}  // namespace

void DesktopFrontend::pointerDown(float lx, float ly, const std::vector<ShownAd>& ads) {
  Impl& d = *impl_;
  d.pressToWorld = false;
  if (overlay_) {
    // A full-screen ad covers the game: its close button closes it, the rest of it is the ad's.
    for (const ShownAd& a : ads)
      if (!a.banner) {
        if (lx > kLogicalW - 140 && ly < 140)
          overlay_->close(a.id);
        else
          overlay_->press(a.id);
        return;
      }
    // A banner's strip belongs to the banner.
    for (const ShownAd& a : ads)
      if (a.banner && (a.top ? ly < kBannerH : ly >= kLogicalH - kBannerH)) {
        overlay_->press(a.id);
        return;
      }
  }
  d.pressToWorld = true;
  world_.input().pushPointerDown(ToWorldScreen(lx, ly));
}

void DesktopFrontend::pointerUp(float lx, float ly) {
  Impl& d = *impl_;
  if (d.pressToWorld)
    world_.input().pushPointerUp(ToWorldScreen(lx, ly));
  d.pressToWorld = false;
}

long DesktopFrontend::run() {
  using Clock = std::chrono::steady_clock;
  Impl& d = *impl_;
  auto last = Clock::now();
  const auto began = last;
  const long framesBefore = d.frame, drawnBefore = d.drawn;
  const auto framePeriod = options_.maxFps > 0 ? std::chrono::nanoseconds(1'000'000'000 / options_.maxFps)
                                               : std::chrono::nanoseconds(0);
  auto nextFrame = last;
  std::vector<ShownAd> ads;
  auto toLogical = [&](float nx, float ny, float* lx, float* ly) {  // touch: 0..1 of the window
    int w = 0, h = 0;
    SDL_GetWindowSize(d.window, &w, &h);
    SDL_RenderWindowToLogical(d.renderer, static_cast<int>(nx * static_cast<float>(w)),
                              static_cast<int>(ny * static_cast<float>(h)), lx, ly);
  };
  for (;;) {
    ads = overlay_ ? overlay_->showing() : std::vector<ShownAd>{};
    SDL_Event ev;
    bool closed = false;
    // At rest (the same picture for a while) the loop sleeps in the event wait between frames.
    const bool idle = !options_.fixedStep && d.sameFrames >= kIdleAfterFrames;
    bool have = idle ? SDL_WaitEventTimeout(&ev, kIdleWaitMs) != 0 : SDL_PollEvent(&ev) != 0;
    for (; have; have = SDL_PollEvent(&ev) != 0) {
      switch (ev.type) {
        case SDL_QUIT:
          closed = true;
          break;
        case SDL_KEYDOWN:
          if (ev.key.keysym.sym == SDLK_F11 ||
              (ev.key.keysym.sym == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT) != 0)) {
            if (!ev.key.repeat)
              setFullscreen(!d.isFullscreen);
            break;
          }
          if (ev.key.keysym.sym == SDLK_F2 && options_.inspector) {
            if (!ev.key.repeat)
              d.inspectorShown = !d.inspectorShown;
            d.mustDraw = true;
            break;
          }
          if (auto* k = MapKey(ev.key.keysym.sym))
            world_.input().setKey(*k, true);
          break;
        case SDL_KEYUP:
          if (auto* k = MapKey(ev.key.keysym.sym))
            world_.input().setKey(*k, false);
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
            pointerDown(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), ads);
          break;
        case SDL_MOUSEBUTTONUP:
          if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
            pointerUp(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
          break;
        case SDL_MOUSEMOTION:
          if (ev.motion.which != SDL_TOUCH_MOUSEID)
            world_.input().setPointerPosition(
                ToWorldScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
          float lx = 0, ly = 0;
          toLogical(ev.tfinger.x, ev.tfinger.y, &lx, &ly);
          if (ev.type == SDL_FINGERDOWN)
            pointerDown(lx, ly, ads);
          else if (ev.type == SDL_FINGERUP)
            pointerUp(lx, ly);
          else
            world_.input().setPointerPosition(ToWorldScreen(lx, ly));
          break;
        }
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !d.isFullscreen &&
              !(SDL_GetWindowFlags(d.window) & SDL_WINDOW_FULLSCREEN_DESKTOP))
            d.windowed = {ev.window.data1, ev.window.data2, false};
          break;
        default:
          break;
      }
      // Anything the window hears may change what it shows (and the window may need repainting).
      d.mustDraw = true;
    }
    if (closed)
      break;
    if (options_.beforeFrame)
      options_.beforeFrame(world_);
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (options_.fixedStep)
      dt = 0.02f;
    dt = std::clamp(dt, 0.001f, 0.05f);

    const bool shotDue = (options_.screenshotFrame >= 0 && d.frame + 1 == options_.screenshotFrame &&
                          !options_.screenshotPath.empty()) ||
                         !d.pendingShot.empty();
    bool drew = false;
    world_.setDrawHook([this, &drew, &ads, shotDue](engine::World& w) {
      Impl& di = *impl_;
      const uint64_t picture = pictureOf(w, ads);
      // The inspector's figures change without the picture: it is drawn afresh every frame.
      if (!di.mustDraw && !shotDue && !di.inspectorShown && w.pendingScene().empty() &&
          picture == di.lastPicture && di.drawn > 0) {
        ++di.sameFrames;
        return;
      }
      di.lastPicture = picture;
      di.sameFrames = 0;
      di.mustDraw = false;
      // Cross-fade between scenes: the last frame of a scene (a load is pending) is also drawn into
      // a texture, which then fades out over the first frames of the next scene.
      const bool leaving = di.fadeTex && !w.pendingScene().empty();
      if (leaving && SDL_SetRenderTarget(di.renderer, di.fadeTex) == 0) {
        SDL_SetRenderDrawColor(di.renderer, 0, 0, 0, 255);
        SDL_RenderClear(di.renderer);
        draw(w);
        drawAds(ads);
        SDL_SetRenderTarget(di.renderer, nullptr);
        di.fadeLeft = kCrossFadeSeconds;
        di.fadeStarts = true;
      }
      SDL_SetRenderDrawColor(di.renderer, 0, 0, 0, 255);
      SDL_RenderClear(di.renderer);
      draw(w);
      drawAds(ads);
      if (di.fadeLeft > 0 && !leaving) {
        const float k = std::clamp(di.fadeLeft / kCrossFadeSeconds, 0.0f, 1.0f);
        SDL_SetTextureAlphaMod(di.fadeTex, static_cast<Uint8>(255.0f * k * k));
        SDL_RenderCopy(di.renderer, di.fadeTex, nullptr, nullptr);
        if (!di.fadeStarts)
          di.fadeLeft -= w.time().deltaTime;
        di.fadeStarts = false;
        di.mustDraw = true;  // the next frames differ while the fade runs
      }
      if (di.inspectorShown)
        drawInspector();
      drew = true;
    });
    world_.Step(dt);
    world_.setDrawHook(nullptr);
    ++d.frame;
    d.playNewSounds(world_);
    if (drew) {
      ++d.drawn;
      if (!d.pendingShot.empty()) {
        saveScreenshot(d.pendingShot);
        d.pendingShot.clear();
      } else if (shotDue) {
        saveScreenshot(options_.screenshotPath);
      }
      SDL_RenderPresent(d.renderer);
    }
    if (world_.quitRequested())
      break;
    if (options_.shouldStop && options_.shouldStop())
      break;
    if (options_.maxFrames >= 0 && d.frame >= options_.maxFrames)
      break;
    // Frame limiter: never more than maxFps frames a second, vsync or not.
    if (framePeriod.count() > 0) {
      nextFrame += framePeriod;
      const auto after = Clock::now();
      if (nextFrame < after - framePeriod)
        nextFrame = after;  // fell behind (or slept in the idle wait): start afresh
      else if (nextFrame > after)
        std::this_thread::sleep_until(nextFrame);
    }
  }
  {
    const double secs = std::chrono::duration<double>(Clock::now() - began).count();
    char line[160];
    std::snprintf(line, sizeof line, "Window: %ld frames (%ld drawn) in %.1f s, %.1f frames a second",
                  d.frame - framesBefore, d.drawn - drawnBefore, secs,
                  secs > 0 ? static_cast<double>(d.frame - framesBefore) / secs : 0.0);
    engine::Log::get().info(line);
  }
  if (!options_.screenshotPath.empty() && options_.screenshotFrame < 0) {
    // The last frame may not have been drawn (same picture): draw it again for the file.
    SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
    SDL_RenderClear(d.renderer);
    draw(world_);
    drawAds(ads);
    saveScreenshot(options_.screenshotPath);
  }
  return d.frame;
}

void DesktopFrontend::draw(engine::World& w) {
  Impl& d = *impl_;
  engine::Camera* cam = engine::Camera::main(w);
  Color bg = cam ? cam->background : Color{0.08f, 0.09f, 0.12f, 1};
  d.fillRect(0, 0, kLogicalW, kLogicalH, bg);
  if (cam) {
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
    std::stable_sort(meshes.begin(), meshes.end(), [](auto* a, auto* b) {
      return a->transform().position().y < b->transform().position().y;
    });
    auto paintMesh = [&](engine::MeshRenderer* m) {
      const engine::Transform& t = m->transform();
      Vec3 s = engine::Scale(m->size, t.lossyScale());
      Color c = m->material.color;
      if (auto* an = m->gameObject().GetComponentInChildren<engine::Animator>(); an && an->GetBool("die"))
        c.a *= 0.35f;
      switch (m->mesh) {
        case engine::MeshKind::Box:
        case engine::MeshKind::Quad: {
          std::vector<SDL_FPoint> pts;
          for (auto [sx, sz] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
            pts.push_back(project(t.position() + t.rotation() * Vec3{sx * s.x, 0.5f * s.y, sz * s.z}));
          d.fillPolygon(pts, Shade(c, 0.7f));
          // A slightly inset top face gives boxes an edge.
          std::vector<SDL_FPoint> inner;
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
          float r = 0.5f * std::max(s.x, s.z) * pxPerUnit;
          if (c.a < 1) {  // see-through (bursts, fading enemies): one disc, no darker rim
            d.fillCircle(p, r, c);
            break;
          }
          d.fillCircle(p, r, Shade(c, 0.7f));
          d.fillCircle(p, r * 0.8f, c);
          break;
        }
      }
    };
    // The board and what stands on it, then the lines over them, then whatever floats above the
    // board's top (bursts, the bullet).
    auto firstAbove = std::find_if(meshes.begin(), meshes.end(),
                                   [](auto* m) { return m->transform().position().y > kAboveBoardY; });
    for (auto it = meshes.begin(); it != firstAbove; ++it)
      paintMesh(*it);
    for (auto* l : w.FindObjectsOfType<engine::LineRenderer>()) {
      if (!l->isActiveAndEnabled())
        continue;
      const auto& pts = l->points();
      const float width = std::max(2.0f, l->width * pxPerUnit);
      for (size_t i = 1; i < pts.size(); ++i)
        d.thickLine(project(pts[i - 1]), project(pts[i]), width, l->color);
      // Round joints and ends close the gaps between the segments of a bent or curved opaque line
      // (a see-through line would show them as spots).
      if (l->color.a >= 0.99f && pts.size() > 1)
        for (const Vec3& p : pts)
          d.fillCircle(project(p), width * 0.5f, l->color, 10);
    }
    for (auto it = firstAbove; it != meshes.end(); ++it)
      paintMesh(*it);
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
    return SDL_FRect{r.x * kLogicalW, (1 - r.y - r.h) * kLogicalH, r.w * kLogicalW, r.h * kLogicalH};
  };
  for (auto* p : w.FindObjectsOfType<engine::UIPanel>()) {
    if (!p->isActiveAndEnabled())
      continue;
    SDL_FRect r = toPx(p->rect);
    Color c = p->color;
    // A panel over the whole screen (a fade) has square corners.
    const float radius = r.w >= kLogicalW && r.h >= kLogicalH ? 0.0f : 18.0f;
    items.push_back({p->order, seq++, [&d, r, c, radius] { d.roundedRect(r.x, r.y, r.w, r.h, radius, c); }});
  }
  for (auto* b : w.FindObjectsOfType<engine::UIButton>()) {
    if (!b->isActiveAndEnabled())
      continue;
    SDL_FRect r = toPx(b->rect);
    Color c = b->interactable ? b->color : Shade(b->color, 0.5f);
    if (c.a <= 0)
      continue;  // an invisible catcher of presses
    items.push_back({b->order, seq++, [&d, r, c] {
                       d.roundedRect(r.x, r.y + 6, r.w, r.h, 22, Shade(c, 0.55f));
                       d.roundedRect(r.x, r.y, r.w, r.h, 22, c);
                     }});
  }
  // A text draws at the order of the button or panel it belongs to (its own object or the
  // nearest one above it), just after the shapes of that order, so a panel covers the labels of
  // what lies beneath it.
  auto orderOf = [](engine::GameObject& o) {
    for (engine::Transform* t = &o.transform(); t; t = t->parent()) {
      if (auto* b = t->gameObject().GetComponent<engine::UIButton>())
        return b->order;
      if (auto* p = t->gameObject().GetComponent<engine::UIPanel>())
        return p->order;
    }
    return 0;
  };
  struct TextItem {
    int order;
    size_t seq;
    engine::UIText* text;
  };
  std::vector<TextItem> texts;
  for (auto* t : w.FindObjectsOfType<engine::UIText>())
    if (t->isActiveAndEnabled())
      texts.push_back({orderOf(t->gameObject()), seq++, t});
  for (const TextItem& ti : texts) {
    engine::UIText* t = ti.text;
    SDL_FRect r = toPx(t->rect);
    int px = static_cast<int>(t->fontSize * kLogicalH);
    std::string s = engine::UIText::Drawn(t->text);  // an overlong label is cut before layout
    Color c = t->color;
    engine::TextAlign align = t->align;
    items.push_back(
        {ti.order, ti.seq, [&d, r, px, s, c, align] { d.drawText(s, r.x, r.y, r.w, r.h, px, c, align); }});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return std::tie(a.order, a.seq) < std::tie(b.order, b.seq);
  });
  for (auto& it : items)
    it.paint();
}

void DesktopFrontend::drawAds(const std::vector<ShownAd>& ads) {
  Impl& d = *impl_;
  for (const ShownAd& a : ads) {
    if (a.banner) {
      const float h = kBannerH;
      float y = a.top ? 0 : kLogicalH - h;
      d.fillRect(0, y, kLogicalW, h, {0.95f, 0.95f, 0.9f, 1});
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
      std::snprintf(left, sizeof left, "closes in %.0f s", std::max(0.0, a.secondsLeft));
      d.drawText(left, 60, 720, kLogicalW - 120, 50, 28, {0.3f, 0.3f, 0.3f, 1}, engine::TextAlign::Center);
      d.fillCircle({kLogicalW - 70.0f, 70.0f}, 44, {0.9f, 0.9f, 0.9f, 1});
      d.drawText("X", kLogicalW - 114.0f, 26, 88, 88, 48, {0.1f, 0.1f, 0.1f, 1}, engine::TextAlign::Center);
    }
  }
}

void DesktopFrontend::drawInspector() {
  Impl& d = *impl_;
  d.fillRect(0, 0, kLogicalW, kLogicalH, {0.02f, 0.03f, 0.05f, 0.9f});
  // Long lines are folded at their commas so the text stays readable on a phone-shaped window.
  constexpr size_t kChars = 62;
  float y = 14;
  for (const std::string& line : options_.inspector()) {
    const bool heading = line.rfind("  ", 0) != 0;
    const Color colour = heading ? Color{0.95f, 0.85f, 0.4f, 1} : Color{0.85f, 0.9f, 0.95f, 1};
    std::string rest = line;
    bool first = true;
    while (!rest.empty() && y < kLogicalH - 28) {
      size_t cut = rest.size();
      if (rest.size() > kChars) {
        const size_t comma = rest.rfind(", ", kChars);
        cut = comma != std::string::npos && comma > 8 ? comma + 1 : kChars;
      }
      const std::string row = (first ? "" : "      ") + rest.substr(0, cut);
      d.drawText(row, 12, y, kLogicalW - 24, 26, 20, colour, engine::TextAlign::Left);
      y += 28;
      rest = rest.substr(cut);
      while (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
      first = false;
    }
  }
}

bool DesktopFrontend::saveScreenshot(const std::filesystem::path& file) {
  Impl& d = *impl_;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(d.renderer, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s)
    return false;
  // The whole window, letterbox bars included: read without the logical scaling, then put it back.
  SDL_RenderSetLogicalSize(d.renderer, 0, 0);
  SDL_RenderSetViewport(d.renderer, nullptr);
  bool ok = SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            SDL_SaveBMP(s, file.c_str()) == 0;
  SDL_RenderSetLogicalSize(d.renderer, kLogicalW, kLogicalH);
  SDL_FreeSurface(s);
  if (ok)
    engine::Log::get().info("Screenshot written to " + file.string());
  else
    engine::Log::get().error("Screenshot could not be written to " + file.string() + ": " + SDL_GetError());
  return ok;
}

}  // namespace app
