// Text rendering through SDL_ttf, cached per text, size, box and alignment.
#include "app/window/TextCache.h"

#include <algorithm>
#include <vector>

#include "app/window/FontLookup.h"
#include "engine/Log.h"

namespace app {

// Textures go first, then the face, then the library: a font must be closed before TTF_Quit. SDL
// frees a renderer's textures along with it, so this must run while the renderer still exists.
TextCache::~TextCache() {
  for (auto& [k, t] : texts_)
    if (t.tex)
      SDL_DestroyTexture(t.tex);
  if (face_)
    TTF_CloseFont(face_);
  if (ttfStarted_)
    TTF_Quit();
}

bool TextCache::open(SDL_Renderer* renderer) {
  renderer_ = renderer;
  // If the library does not start, the path stays empty, font() returns null and get() draws
  // nothing.
  if (TTF_Init() == 0) {
    ttfStarted_ = true;
    fontPath_ = FontLookup::TextFont();
  }
  if (fontPath_.empty())
    engine::Log::get().warning("No font found through fontconfig: texts are not drawn");
  else
    engine::Log::get().info("Texts drawn with " + fontPath_);
  return !fontPath_.empty();
}

// Every size shares the one face, so a call here also changes the size behind a pointer returned
// earlier: finish measuring or rendering at one size before asking for another. A failed open is
// remembered and not tried again.
TTF_Font* TextCache::font(int px) {
  px = std::clamp(px, 8, 160);
  if (!face_ && !fontPath_.empty() && !faceFailed_) {
    face_ = TTF_OpenFont(fontPath_.c_str(), px);
    faceFailed_ = face_ == nullptr;
    facePx_ = px;
  }
  if (face_ && px != facePx_ && TTF_SetFontSize(face_, px) == 0)
    facePx_ = px;
  return face_;
}

// Measures at `px`, then scales by the tighter of width and height. At 40 px with a widest line of
// 400 in a box of 300, k is 0.75 and the size 30; a line of 1000 gives 12, but the 60% floor holds
// it at 24.
TTF_Font* TextCache::fitFont(const std::string& s, int px, int width, int height) {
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
    // Empty lines count too, as they take up height.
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

int TextCache::width(const std::string& s, int px) {
  TTF_Font* f = font(px);
  int w = 0, h = 0;
  if (!f || s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0)
    return 0;
  return w;
}

const TextCache::Text* TextCache::get(const std::string& s, int px, int wrapWidth, int boxHeight,
                                      engine::TextAlign align) {
  if (s.empty())
    return nullptr;
  const SDL_Color sc{255, 255, 255, 255};
  // Holds the size asked for, not the fitted one, so a hit needs no measuring. The separator keeps
  // "A1" at width 20 apart from "A" at width 120.
  Key key{s + '\x1f' + std::to_string(wrapWidth) + 'x' + std::to_string(boxHeight) +
              static_cast<char>('0' + static_cast<int>(align)),
          px};
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  TTF_Font* f = fitFont(s, px, wrapWidth, boxHeight);
  if (!f)
    return nullptr;
  // The shared face keeps its alignment from the last text, so it is set before each rendering.
  TTF_SetFontWrappedAlign(f, align == engine::TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : align == engine::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                 : TTF_WRAPPED_ALIGN_LEFT);
  // Lines break where the text says only; the size was chosen so that every line fits.
  SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), sc, 0);
  if (!surf)
    return nullptr;
  Text t;
  t.tex = SDL_CreateTextureFromSurface(renderer_, surf);
  t.w = surf->w;
  t.h = surf->h;
  t.lastUsed = frame_;
  SDL_FreeSurface(surf);
  if (texts_.size() >= kMaxTexts)
    evict();
  // Map entries stay in place when others are added or erased, so the pointer holds until this
  // entry is evicted.
  return &(texts_[key] = t);
}

void TextCache::evict() {
  // The textures used longest ago (never those of this frame), down to three quarters of the cap.
  std::vector<std::pair<long, Key>> old;
  for (const auto& [k, t] : texts_)
    if (t.lastUsed < frame_)
      old.push_back({t.lastUsed, k});
  std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Trimming from 96 to 72 spares a sort on every new text; if this frame alone uses more, the
  // cache stays larger.
  for (const auto& [used, k] : old) {
    if (texts_.size() <= kMaxTexts * 3 / 4)
      break;
    auto it = texts_.find(k);
    SDL_DestroyTexture(it->second.tex);
    texts_.erase(it);
  }
}

}  // namespace app
