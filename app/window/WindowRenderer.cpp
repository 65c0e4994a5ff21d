// Drawing the window's picture with SDL's 2D renderer.
#include "app/window/WindowRenderer.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "app/window/AdOverlay.h"
#include "app/window/LayerCache.h"
#include "app/window/LogicalScreen.h"
#include "app/window/QuadFill.h"
#include "app/window/SolidFill.h"
#include "app/window/TextCache.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "engine/World.h"
#include "sdk/KEMBLocalization.h"

namespace app {

using engine::Color;
using engine::Vec3;

namespace {

// Meshes whose middle lies above the board's top are drawn over the lines.
constexpr float kAboveBoardY = 0.5f;

SDL_Color ToSdl(Color c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

Color Shade(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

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

WindowRenderer::WindowRenderer() = default;

WindowRenderer::~WindowRenderer() {
  if (fadeTex_)
    SDL_DestroyTexture(fadeTex_);
  texts_.reset();  // its textures before the renderer
  solid_.reset();
  layers_.reset();
  if (renderer_)
    SDL_DestroyRenderer(renderer_);
}

bool WindowRenderer::open(SDL_Window* window, std::string* error) {
  // Vsync where the display has it (SDL_RENDER_VSYNC=0 turns it off); the frame limiter holds
  // 60 fps either way. Without a GPU the GL renderer would be a software rasterizer (a JIT
  // compiler and a thread per core, some 90 MB) doing what SDL's own software renderer does for
  // this picture at a fraction of the cost: then that one is used (SDL_RENDER_DRIVER still decides
  // when set).
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if ((!driver || !*driver) && !GpuAvailable()) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_)
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_)
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    if (error)
      *error = std::string("SDL could not create a renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, kLogicalW, kLogicalH);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (SDL_RendererInfo info{}; SDL_GetRendererInfo(renderer_, &info) == 0) {
    engine::Log::get().info(std::string("Window drawn by the ") + info.name + " renderer");
    software_ = std::string(info.name) == "software";
  }
  layers_ = std::make_unique<LayerCache>();
  solid_ = std::make_unique<SolidFill>();
  texts_ = std::make_unique<TextCache>();
  texts_->open(renderer_);
  return true;
}

void WindowRenderer::windowToLogical(SDL_Window* window, float nx, float ny, float* lx, float* ly) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_RenderWindowToLogical(renderer_, static_cast<int>(nx * static_cast<float>(w)),
                            static_cast<int>(ny * static_cast<float>(h)), lx, ly);
}

SDL_Texture* WindowRenderer::fadeTarget() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0)
    return nullptr;
  if (fadeTex_ && w == fadeW_ && h == fadeH_)
    return fadeTex_;
  if (fadeTex_)
    SDL_DestroyTexture(fadeTex_);
  // In the window's own pixel format where it has one: the fade is then SDL's plain alpha blit.
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  if (SDL_Window* window = SDL_RenderGetWindow(renderer_))
    if (const Uint32 f = SDL_GetWindowPixelFormat(window); f != SDL_PIXELFORMAT_UNKNOWN)
      format = f;
  fadeTex_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!fadeTex_)
    fadeTex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (fadeTex_)
    SDL_SetTextureBlendMode(fadeTex_, SDL_BLENDMODE_BLEND);
  fadeW_ = w;
  fadeH_ = h;
  return fadeTex_;
}

void WindowRenderer::drawFrame(engine::World& w, const std::vector<ShownAd>& ads) {
  // Cross-fade between scenes: the last frame of a scene (a load is pending) is kept, pixel for
  // pixel as the window shows it, and fades out over the first frames of the next scene (without
  // render targets scenes just cut).
  const bool leaving = !w.pendingScene().empty();
  // The last frame of a scene is painted whole into the kept picture, which the fade then copies;
  // while the fade starts opaque, the picture under it is mended but not drawn on the window.
  const float k = std::clamp(fadeLeft_ / kCrossFadeSeconds, 0.0f, 1.0f);
  const Uint8 fadeAlpha = static_cast<Uint8>(255.0f * k * k);
  leaving_ = leaving;
  covered_ = !leaving && fadeLeft_ > 0 && fadeTex_ && fadeAlpha == 255;
  drawPlain(w, ads, true);
  leaving_ = covered_ = false;
  overdrawn_ = false;
  if (leaving) {
    SDL_Texture* keep = fadeTarget();
    if (keep && layers_->copyPicture(renderer_, keep, kLogicalW, kLogicalH)) {
      fadeLeft_ = kCrossFadeSeconds;
      fadeStarts_ = true;
    }
  } else if (fadeLeft_ > 0 && fadeTex_ && fadeAlpha == 0) {
    fadeLeft_ = 0;  // faded out: a copy would change no pixel
  } else if (fadeLeft_ > 0 && fadeTex_) {
    overdrawn_ = true;
    SDL_SetTextureAlphaMod(fadeTex_, fadeAlpha);
    // Opaque, it is a plain copy (the same pixels; SDL's software renderer blends a texture
    // without an alpha channel at full alpha through its slowest, per-pixel path).
    SDL_SetTextureBlendMode(fadeTex_, fadeAlpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderCopy(renderer_, fadeTex_, nullptr, nullptr);
    SDL_RenderSetLogicalSize(renderer_, kLogicalW, kLogicalH);
    if (!fadeStarts_)
      fadeLeft_ -= w.time().deltaTime;
    fadeStarts_ = false;
  }
}

void WindowRenderer::drawPlain(engine::World& w, const std::vector<ShownAd>& ads, bool cached) {
  if (texts_)
    texts_->beginFrame();
  std::vector<DrawItem> items;
  collect(w, &items);
  collectAds(ads, &items);
  // What lies under an opaque picture of the whole screen (a full-screen ad playing) is hidden:
  // left out, so what moves beneath costs nothing.
  for (size_t i = items.size(); i-- > 1;)
    if (items[i].coversAll) {
      items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  if (cached) {
    layers_->draw(renderer_, kLogicalW, kLogicalH, items, software_ && !overdrawn_, leaving_,
                  covered_);  // paints every pixel
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  for (const DrawItem& it : items)
    it.paint();
}

void WindowRenderer::present() {
  SDL_RenderPresent(renderer_);
}

// ------------------------------------------------------------ primitives

bool WindowRenderer::outsideClip(float x0, float y0, float x1, float y1) const {
  // SDL gives the clip back in whole logical pixels, each side truncated: a pixel of slack.
  if (!SDL_RenderIsClipEnabled(renderer_))
    return false;
  SDL_Rect clip{};
  SDL_RenderGetClipRect(renderer_, &clip);
  constexpr float kSlack = 2;
  return x1 < static_cast<float>(clip.x) - kSlack || y1 < static_cast<float>(clip.y) - kSlack ||
         x0 > static_cast<float>(clip.x + clip.w) + kSlack ||
         y0 > static_cast<float>(clip.y + clip.h) + kSlack;
}

void WindowRenderer::fillPolygon(const std::vector<SDL_FPoint>& pts, Color c) {
  if (pts.size() < 3)
    return;
  {
    // A part of an item that lies outside the box being mended paints nothing there: SDL would
    // still set up each of its triangles.
    const SDL_FRect box = BoxAround(pts);
    if (outsideClip(box.x, box.y, box.x + box.w, box.y + box.h))
      return;
  }
  if (pts.size() == 4 && software_) {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    if (SDL_FRect r; QuadAsRect(pts, sx, sy, &r)) {
      if (r.w > 0 && r.h > 0)
        fillRect(r.x, r.y, r.w, r.h, c);
      return;
    }
  }
  SDL_Color sc = ToSdl(c);
  // A disc or a rounded outline as a strip across it (0, 1, n-1, 2, n-2, ...) instead of a fan
  // from one corner: each triangle is a thin slab, and SDL's software rasterizer walks every pixel
  // of each triangle's bounding box, so a fan over a disc walks its box many times over. A quad
  // (a line's segment, a face) keeps the fan: the two give its thin diagonal different pixels.
  const size_t n = pts.size();
  std::vector<size_t> order;
  order.reserve(n);
  if (n <= 4) {
    for (size_t i = 0; i < n; ++i)
      order.push_back(i);
  } else {
    for (size_t lo = 0, hi = n; lo < hi;) {
      order.push_back(lo++);
      if (lo < hi)
        order.push_back(--hi);
    }
  }
  std::vector<SDL_Vertex> v;
  v.reserve((n - 2) * 3);
  for (size_t i = 0; i + 2 < n; ++i) {
    const std::array<size_t, 3> tri = n <= 4 ? std::array<size_t, 3>{0, i + 1, i + 2}
                                             : std::array<size_t, 3>{order[i], order[i + 1], order[i + 2]};
    for (size_t k : tri)
      v.push_back({pts[k], sc, {0, 0}});
  }
  // An opaque polygon replaces what lies beneath (the same pixels as blending it): SDL's software
  // renderer then fills each triangle in place instead of through a blended scratch surface.
  if (sc.a == 255)
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
  if (sc.a == 255)
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void WindowRenderer::fillCircle(SDL_FPoint c, float r, Color col, int segments) {
  if (outsideClip(c.x - r, c.y - r, c.x + r, c.y + r))
    return;
  std::vector<SDL_FPoint> pts;
  for (int i = 0; i < segments; ++i) {
    float a = static_cast<float>(i) * 2.0f * engine::kPi / static_cast<float>(segments);
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  fillPolygon(pts, col);
}

namespace {

// The unit normal of the segment from `a` to `b` (left of it), or (0, 0) for a segment too short.
SDL_FPoint UnitNormal(SDL_FPoint a, SDL_FPoint b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  return len < 0.01f ? SDL_FPoint{0, 0} : SDL_FPoint{-dy / len, dx / len};
}

}  // namespace

void WindowRenderer::thickLine(SDL_FPoint a, SDL_FPoint b, float w, Color c) {
  const SDL_FPoint n = UnitNormal(a, b);
  if (n.x == 0 && n.y == 0)
    return;
  const float nx = n.x * w * 0.5f, ny = n.y * w * 0.5f;
  fillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
}

void WindowRenderer::polyline(const std::vector<SDL_FPoint>& pts, float w, Color c) {
  if (c.a < 0.99f) {  // see-through: joints would show as spots where segments overlap
    for (size_t i = 1; i < pts.size(); ++i)
      thickLine(pts[i - 1], pts[i], w, c);
    return;
  }
  // An opaque line: where it bends a little (a curve drawn in short segments), the segments meet
  // at a mitre, each side of it shared, so no gap opens between them; where it turns sharply (a
  // bounce) and at its ends, a round joint covers the corner.
  const size_t n = pts.size();
  constexpr float kSmooth = 0.94f;  // the cosine of the sharpest turn a mitre takes (about 20 degrees)
  std::vector<bool> round(n, true);
  std::vector<SDL_FPoint> offset(n, SDL_FPoint{0, 0});  // at a mitre, from the middle to one side
  for (size_t i = 1; i + 1 < n; ++i) {
    const SDL_FPoint a = UnitNormal(pts[i - 1], pts[i]), b = UnitNormal(pts[i], pts[i + 1]);
    const float cosTurn = a.x * b.x + a.y * b.y;  // 0 where a segment is too short: round
    if (cosTurn < kSmooth)
      continue;
    // Along the bisector, long enough that each side stays half the width from both segments.
    const float mx = a.x + b.x, my = a.y + b.y, ml = std::sqrt(mx * mx + my * my);
    const float reach = w * 0.5f / std::sqrt((1 + cosTurn) / 2);
    offset[i] = {mx / ml * reach, my / ml * reach};
    round[i] = false;
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    const SDL_FPoint u = UnitNormal(pts[i], pts[i + 1]);
    if (u.x == 0 && u.y == 0)
      continue;
    const SDL_FPoint own{u.x * w * 0.5f, u.y * w * 0.5f};
    const SDL_FPoint s = round[i] ? own : offset[i], e = round[i + 1] ? own : offset[i + 1];
    const SDL_FPoint a = pts[i], b = pts[i + 1];
    fillPolygon(
        {{a.x + s.x, a.y + s.y}, {b.x + e.x, b.y + e.y}, {b.x - e.x, b.y - e.y}, {a.x - s.x, a.y - s.y}}, c);
  }
  if (n > 1)
    for (size_t i = 0; i < n; ++i)
      if (round[i])
        fillCircle(pts[i], w * 0.5f, c, 10);
}

void WindowRenderer::fillRect(float x, float y, float w, float h, Color c) {
  SDL_Color sc = ToSdl(c);
  // A large see-through fill (a fade, a shade over the scene) on SDL's software renderer:
  // blended with one multiply per channel pair instead of a division per channel.
  if (software_ && solid_ && solid_->blend(renderer_, SDL_FRect{x, y, w, h}, sc))
    return;
  SDL_SetRenderDrawColor(renderer_, sc.r, sc.g, sc.b, sc.a);
  SDL_FRect r{x, y, w, h};
  // An opaque fill replaces what lies beneath: the same pixels as blending it, without the
  // per-pixel blend SDL's software renderer would run for it.
  if (sc.a == 255)
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRectF(renderer_, &r);
  if (sc.a == 255)
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void WindowRenderer::roundedRect(float x, float y, float w, float h, float rad, Color c) {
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
      pts.push_back({centres[corner].first + rad * std::cos(a), centres[corner].second + rad * std::sin(a)});
    }
  fillPolygon(pts, c);
}

namespace {

// Texts render at a size in steps of 2 px (4 px above 24 px) and are scaled to the exact size, so
// a label that grows over a few frames does not render a texture per frame.
int SteppedSize(int px) {
  const int step = px > 24 ? 4 : 2;
  return std::max(8, (px + step / 2) / step * step);
}

}  // namespace

const TextCache::Text* WindowRenderer::placeText(const std::string& s, float x, float y, float w, float h,
                                                 int px, engine::TextAlign align, SDL_FRect* dst) {
  if (!texts_)
    return nullptr;
  const int stepped = SteppedSize(px);
  const float k = static_cast<float>(px) / static_cast<float>(stepped);
  const TextCache::Text* t = texts_->get(s, stepped, static_cast<int>(w / k), static_cast<int>(h / k), align);
  if (!t || !t->tex)
    return nullptr;
  const float tw = static_cast<float>(t->w) * k, th = static_cast<float>(t->h) * k;
  float tx = x;
  if (align == engine::TextAlign::Center)
    tx = x + (w - tw) / 2;
  if (align == engine::TextAlign::Right)
    tx = x + w - tw;
  *dst = {tx, y + (h - th) / 2, tw, th};
  return t;
}

void WindowRenderer::drawText(const std::string& s, float x, float y, float w, float h, int px, Color c,
                              engine::TextAlign align) {
  SDL_FRect dst{0, 0, 0, 0};
  const TextCache::Text* t = placeText(s, x, y, w, h, px, align, &dst);
  if (!t || outsideClip(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h))
    return;
  const SDL_Color sc = ToSdl(c);
  SDL_SetTextureColorMod(t->tex, sc.r, sc.g, sc.b);
  SDL_SetTextureAlphaMod(t->tex, sc.a);
  SDL_RenderCopyF(renderer_, t->tex, nullptr, &dst);
}

float WindowRenderer::textWidth(const std::string& s, int px) {
  if (!texts_)
    return 0;
  const int stepped = SteppedSize(px);
  return static_cast<float>(texts_->width(s, stepped)) * static_cast<float>(px) / static_cast<float>(stepped);
}

// ------------------------------------------------------------ the world

namespace {

// FNV-1a over the values an item is painted from.
class Look {
 public:
  template <typename T>
  Look& add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    return bytes(&v, sizeof v);
  }
  Look& add(const std::string& s) {
    add(s.size());
    return bytes(s.data(), s.size());
  }
  uint64_t value() const { return h_; }

 private:
  Look& bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
      h_ = (h_ ^ p[i]) * 1099511628211ull;
    return *this;
  }
  uint64_t h_ = 1469598103934665603ull;
};

}  // namespace

namespace {

constexpr SDL_FRect kWhole{0, 0, kLogicalW, kLogicalH};

SDL_FRect Grown(const SDL_FRect& r, float dx, float dy) {
  return {r.x - dx, r.y - dy, r.w + 2 * dx, r.h + 2 * dy};
}

}  // namespace

void WindowRenderer::collect(engine::World& w, std::vector<DrawItem>* out) {
  std::vector<DrawItem>& items = *out;
  engine::Camera* cam = engine::Camera::main(w);
  const Color bg = cam ? cam->background : Color{0.08f, 0.09f, 0.12f, 1};
  {
    // The background, and the camera every world item is seen through.
    Look look;
    look.add(bg);
    if (cam)
      look.add(cam->transform().position()).add(cam->transform().rotation()).add(cam->orthographicSize);
    items.push_back({look.value(), kWhole, [this, bg] { fillRect(0, 0, kLogicalW, kLogicalH, bg); }});
  }
  if (cam) {
    const float pxPerUnit = static_cast<float>(kLogicalH) / (2 * cam->orthographicSize);
    auto project = [cam](Vec3 p) {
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
    // A dying enemy shows faded; the search for its animator only runs while one is dying.
    const auto animators = w.FindObjectsOfType<engine::Animator>();
    const bool anyDying = std::any_of(animators.begin(), animators.end(),
                                      [](engine::Animator* a) { return a->GetBool("die"); });
    auto addMesh = [&](engine::MeshRenderer* m) {
      const engine::Transform& t = m->transform();
      const Vec3 s = engine::Scale(m->size, t.lossyScale());
      Color c = m->material.color;
      if (anyDying)
        if (auto* an = m->gameObject().GetComponentInChildren<engine::Animator>(); an && an->GetBool("die"))
          c.a *= 0.35f;
      Look look;
      look.add(m->mesh).add(c);
      switch (m->mesh) {
        case engine::MeshKind::Box:
        case engine::MeshKind::Quad: {
          std::vector<SDL_FPoint> pts, inner;
          for (auto [sx, sz] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
            pts.push_back(project(t.position() + t.rotation() * Vec3{sx * s.x, 0.5f * s.y, sz * s.z}));
          // A slightly inset top face gives boxes an edge.
          const float ix = std::max(0.0f, s.x - 0.08f), iz = std::max(0.0f, s.z - 0.08f);
          for (auto [sx, sz] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
            inner.push_back(project(t.position() + t.rotation() * Vec3{sx * ix, 0.5f * s.y, sz * iz}));
          for (const SDL_FPoint& p : pts)
            look.add(p);
          for (const SDL_FPoint& p : inner)
            look.add(p);
          const SDL_FRect box = BoxAround(pts, 1);
          items.push_back({look.value(), box, [this, pts = std::move(pts), inner = std::move(inner), c] {
                             fillPolygon(pts, Shade(c, 0.7f));
                             fillPolygon(inner, c);
                           }});
          break;
        }
        case engine::MeshKind::Sphere:
        case engine::MeshKind::Cylinder:
        case engine::MeshKind::Capsule: {
          const SDL_FPoint p = project(t.position());
          const float r = 0.5f * std::max(s.x, s.z) * pxPerUnit;
          look.add(p).add(r);
          items.push_back(
              {look.value(), SDL_FRect{p.x - r - 1, p.y - r - 1, 2 * r + 2, 2 * r + 2}, [this, p, r, c] {
                 if (c.a < 1) {  // see-through (bursts, fading enemies): one disc, no darker rim
                   fillCircle(p, r, c);
                   return;
                 }
                 fillCircle(p, r, Shade(c, 0.7f));
                 fillCircle(p, r * 0.8f, c);
               }});
          break;
        }
      }
    };
    // The board and what stands on it, then the lines over them, then whatever floats above the
    // board's top (bursts, the bullet).
    auto firstAbove = std::find_if(meshes.begin(), meshes.end(),
                                   [](auto* m) { return m->transform().position().y > kAboveBoardY; });
    for (auto it = meshes.begin(); it != firstAbove; ++it)
      addMesh(*it);
    for (auto* l : w.FindObjectsOfType<engine::LineRenderer>()) {
      if (!l->isActiveAndEnabled())
        continue;
      std::vector<SDL_FPoint> pts;
      for (const Vec3& p : l->points())
        pts.push_back(project(p));
      const float width = std::max(2.0f, l->width * pxPerUnit);
      const Color c = l->color;
      Look look;
      look.add(width).add(c);
      for (const SDL_FPoint& p : pts)
        look.add(p);
      const SDL_FRect box = BoxAround(pts, width);
      // A bent line's segments, each with its joints (a change is mended along them only).
      std::vector<SDL_FRect> parts;
      if (pts.size() > 2)
        for (size_t i = 1; i < pts.size(); ++i)
          parts.push_back(BoxAround({pts[i - 1], pts[i]}, width));
      items.push_back({look.value(), box, [this, pts = std::move(pts), width, c] { polyline(pts, width, c); },
                       std::move(parts)});
    }
    for (auto it = firstAbove; it != meshes.end(); ++it)
      addMesh(*it);
  }
  // Overlay: panels and buttons by order, then texts on top.
  struct Item {
    int order;
    size_t seq;
    DrawItem item;
  };
  std::vector<Item> overlay;
  size_t seq = 0;
  auto toPx = [](const engine::Rect& r) {
    return SDL_FRect{r.x * kLogicalW, (1 - r.y - r.h) * kLogicalH, r.w * kLogicalW, r.h * kLogicalH};
  };
  const auto panels = w.FindObjectsOfType<engine::UIPanel>();
  const auto buttons = w.FindObjectsOfType<engine::UIButton>();
  for (auto* p : panels) {
    if (!p->isActiveAndEnabled())
      continue;
    const SDL_FRect r = toPx(p->rect);
    const Color c = p->color;
    // A panel over the whole screen (a fade) has square corners.
    const float radius = r.w >= kLogicalW && r.h >= kLogicalH ? 0.0f : 18.0f;
    Look look;
    look.add(1).add(r).add(c).add(p->order);
    overlay.push_back({p->order, seq++, {look.value(), Grown(r, 1, 1), [this, r, c, radius] {
                                           roundedRect(r.x, r.y, r.w, r.h, radius, c);
                                         }}});
  }
  for (auto* b : buttons) {
    if (!b->isActiveAndEnabled())
      continue;
    const SDL_FRect r = toPx(b->rect);
    const Color c = b->interactable ? b->color : Shade(b->color, 0.5f);
    if (c.a <= 0)
      continue;  // an invisible catcher of presses
    Look look;
    look.add(2).add(r).add(c).add(b->order);
    overlay.push_back(
        {b->order, seq++, {look.value(), SDL_FRect{r.x - 1, r.y - 1, r.w + 2, r.h + 8}, [this, r, c] {
                             roundedRect(r.x, r.y + 6, r.w, r.h, 22, Shade(c, 0.55f));
                             roundedRect(r.x, r.y, r.w, r.h, 22, c);
                           }}});
  }
  // A text draws at the order of the button or panel it belongs to (its own object or the
  // nearest one above it), just after the shapes of that order, so a panel covers the labels of
  // what lies beneath it.
  // The order of each object's button, else its first panel.
  std::unordered_map<const engine::GameObject*, int> orders;
  for (auto* p : panels)
    orders.emplace(&p->gameObject(), p->order);
  for (auto* b : buttons)
    orders.insert_or_assign(&b->gameObject(), b->order);
  auto orderOf = [&orders](engine::GameObject& o) {
    for (engine::Transform* t = &o.transform(); t; t = t->parent())
      if (auto it = orders.find(&t->gameObject()); it != orders.end())
        return it->second;
    return 0;
  };
  for (auto* t : w.FindObjectsOfType<engine::UIText>()) {
    if (!t->isActiveAndEnabled())
      continue;
    const int order = orderOf(t->gameObject());
    const SDL_FRect r = toPx(t->rect);
    const int px = static_cast<int>(t->fontSize * kLogicalH);
    std::string s = engine::UIText::Drawn(t->text);  // an overlong label is cut before layout
    const Color c = t->color;
    const engine::TextAlign align = t->align;
    Look look;
    look.add(3).add(s).add(r).add(px).add(c).add(align).add(order);
    // Where the text lands (fitted to its box, but never below 60% of its size: it may reach past).
    SDL_FRect box{0, 0, 0, 0};
    if (placeText(s, r.x, r.y, r.w, r.h, px, align, &box))
      box = Grown(box, 2, 2);
    overlay.push_back({order, seq++, {look.value(), box, [this, r, px, s = std::move(s), c, align] {
                                        drawText(s, r.x, r.y, r.w, r.h, px, c, align);
                                      }}});
  }
  std::stable_sort(overlay.begin(), overlay.end(), [](const Item& a, const Item& b) {
    return std::tie(a.order, a.seq) < std::tie(b.order, b.seq);
  });
  for (auto& it : overlay)
    items.push_back(std::move(it.item));
}

void WindowRenderer::collectAds(const std::vector<ShownAd>& ads, std::vector<DrawItem>* items) {
  for (const ShownAd& a : ads) {
    const int secondsLeft = static_cast<int>(std::ceil(std::max(0.0, a.secondsLeft)));
    // The card's words in the language shown (the network, kind and unit stay as the SDK names them).
    const std::string testAd = Kemb::KEMBLocalization::getString("testad");
    const std::string closesIn = Kemb::KEMBLocalization::getString("adclosesin");
    const std::string seconds = Kemb::KEMBLocalization::getString("adseconds");
    Look look;
    look.add(testAd)
        .add(closesIn)
        .add(seconds)
        .add(4)
        .add(a.id)
        .add(a.banner)
        .add(a.top)
        .add(a.network)
        .add(a.kind)
        .add(a.unitId)
        .add(secondsLeft);
    if (a.banner) {
      const float h = kBannerH;
      const float y = a.top ? 0 : kLogicalH - h;
      items->push_back({look.value(), SDL_FRect{0, y - 1, kLogicalW, h + 2}, [this, a, h, y, testAd] {
                          fillRect(0, y, kLogicalW, h, {0.95f, 0.95f, 0.9f, 1});
                          fillRect(0, a.top ? y + h - 4 : y, kLogicalW, 4, {0.8f, 0.6f, 0.1f, 1});
                          drawText(testAd + "  " + a.network + " " + a.kind, 20, y + 10, kLogicalW - 40, 50,
                                   30, {0.1f, 0.1f, 0.1f, 1}, engine::TextAlign::Left);
                          drawText(a.unitId, 20, y + 56, kLogicalW - 40, 40, 20, {0.35f, 0.35f, 0.35f, 1},
                                   engine::TextAlign::Left);
                        }});
    } else {
      // A full-screen ad covers the game, as the networks' own do.
      items->push_back({look.value(),
                        kWhole,
                        [this, a, testAd, closesIn, seconds] {
                          fillRect(0, 0, kLogicalW, kLogicalH, {0.05f, 0.05f, 0.08f, 1});
                          roundedRect(60, 360, kLogicalW - 120, 520, 30, {0.95f, 0.95f, 0.9f, 1});
                          drawText(testAd, 60, 400, kLogicalW - 120, 90, 64, {0.1f, 0.1f, 0.1f, 1},
                                   engine::TextAlign::Center);
                          drawText(a.network + "  " + a.kind, 60, 520, kLogicalW - 120, 60, 36,
                                   {0.2f, 0.2f, 0.3f, 1}, engine::TextAlign::Center);
                          drawText(a.unitId, 60, 600, kLogicalW - 120, 50, 22, {0.4f, 0.4f, 0.4f, 1},
                                   engine::TextAlign::Center);
                          char count[32];
                          std::snprintf(count, sizeof count, "%.0f", std::max(0.0, a.secondsLeft));
                          const std::string left = closesIn + " " + count + " " + seconds;
                          drawText(left, 60, 720, kLogicalW - 120, 50, 28, {0.3f, 0.3f, 0.3f, 1},
                                   engine::TextAlign::Center);
                          fillCircle({kLogicalW - 70.0f, 70.0f}, 44, {0.9f, 0.9f, 0.9f, 1});
                          drawText("X", kLogicalW - 114.0f, 26, 88, 88, 48, {0.1f, 0.1f, 0.1f, 1},
                                   engine::TextAlign::Center);
                        },
                        {},
                        true});
    }
  }
}

namespace {

// The picture as PNG (cairo's writer, the one `board show --png` uses); false with `why` set.
bool WritePng(const SDL_Surface* s, const std::filesystem::path& file, std::string* why) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s->w, s->h);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    *why = cairo_status_to_string(cairo_surface_status(out));
    cairo_surface_destroy(out);
    return false;
  }
  cairo_surface_flush(out);
  // SDL's ARGB8888 and cairo's RGB24 are both 32-bit native-endian words (alpha unused).
  unsigned char* dst = cairo_image_surface_get_data(out);
  const int stride = cairo_image_surface_get_stride(out);
  const auto* src = static_cast<const unsigned char*>(s->pixels);
  for (int y = 0; y < s->h; ++y)
    std::memcpy(dst + static_cast<ptrdiff_t>(y) * stride, src + static_cast<ptrdiff_t>(y) * s->pitch,
                static_cast<size_t>(s->w) * 4);
  cairo_surface_mark_dirty(out);
  const cairo_status_t st = cairo_surface_write_to_png(out, file.c_str());
  cairo_surface_destroy(out);
  if (st != CAIRO_STATUS_SUCCESS) {
    *why = cairo_status_to_string(st);
    return false;
  }
  return true;
}

}  // namespace

bool WindowRenderer::saveScreenshot(const std::filesystem::path& file) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    engine::Log::get().error("Screenshot could not be written to " + file.string() + ": " + SDL_GetError());
    return false;
  }
  // The whole window, letterbox bars included: read without the logical scaling, then put it back.
  SDL_RenderSetLogicalSize(renderer_, 0, 0);
  SDL_RenderSetViewport(renderer_, nullptr);
  std::string why;
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  if (!ok)
    why = SDL_GetError();
  else if (IsPngName(file))
    ok = WritePng(s, file, &why);
  else if (!(ok = SDL_SaveBMP(s, file.c_str()) == 0))
    why = SDL_GetError();
  SDL_RenderSetLogicalSize(renderer_, kLogicalW, kLogicalH);
  SDL_FreeSurface(s);
  if (ok)
    engine::Log::get().info("Screenshot written to " + file.string());
  else
    engine::Log::get().error("Screenshot could not be written to " + file.string() + ": " + why);
  return ok;
}

bool WindowRenderer::IsPngName(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return ext == ".png";
}

bool WindowRenderer::IsBmpName(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return ext == ".bmp";
}

}  // namespace app
