// The window's texts: one font face (set to each size asked: each open face of a CJK font costs
// megabytes), and the textures of the texts drawn lately, rendered in white once and tinted when
// drawn. The least lately used are dropped past a cap, never those of the frame being drawn.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>

#include "engine/UIText.h"

namespace app {

class TextCache {
 public:
  static constexpr size_t kMaxTexts = 96;

  struct Text {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    long lastUsed = 0;
  };

  TextCache() = default;
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Starts the font library and finds the text font (logged); false when texts cannot be drawn.
  bool open(SDL_Renderer* renderer);
  // A new frame is being drawn: the texts it uses are kept.
  void beginFrame() { ++frame_; }
  // The texture of `s` at `px`, or smaller where needed so that its widest line fits `width` and
  // all its lines fit `height` (at least 60% of `px`), aligned within its width; null for an empty
  // text or without a font.
  const Text* get(const std::string& s, int px, int width, int height, engine::TextAlign align);
  // The width in pixels of one line of `s` at `px` (0 without a font).
  int width(const std::string& s, int px);
  size_t size() const { return texts_.size(); }

 private:
  struct Key {
    std::string text;
    int size;
    bool operator<(const Key& o) const { return std::tie(text, size) < std::tie(o.text, o.size); }
  };
  TTF_Font* font(int px);
  TTF_Font* fitFont(const std::string& s, int px, int width, int height);
  void evict();

  SDL_Renderer* renderer_ = nullptr;
  std::string fontPath_;
  TTF_Font* face_ = nullptr;
  int facePx_ = 0;
  bool faceFailed_ = false;
  bool ttfStarted_ = false;
  long frame_ = 0;
  std::map<Key, Text> texts_;
};

}  // namespace app
