// fontconfig queries: sans-serif for Simplified Chinese first (its faces cover Latin too), then
// any sans-serif face.
#include "app/window/FontLookup.h"

#include <fontconfig/fontconfig.h>

#if defined(__SANITIZE_ADDRESS__)
#define MS_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MS_HAS_LSAN 1
#endif
#endif
#ifndef MS_HAS_LSAN
#define MS_HAS_LSAN 0
#endif
#if MS_HAS_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace app {

namespace {

// The file of the face fontconfig matches for `pattern`, when that face has every character of
// `sample` (UTF-8).
std::string Match(const char* pattern, const char* sample) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat)
    return {};
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!font)
    return {};
  std::string path;
  FcChar8* file = nullptr;
  FcCharSet* chars = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file) {
    bool covers = true;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && chars) {
      const auto* p = reinterpret_cast<const FcChar8*>(sample);
      int left = static_cast<int>(std::char_traits<char>::length(sample));
      while (left > 0 && covers) {
        FcChar32 c = 0;
        const int n = FcUtf8ToUcs4(p, &c, left);
        if (n <= 0)
          break;
        covers = FcCharSetHasChar(chars, c);
        p += n;
        left -= n;
      }
    }
    if (covers)
      path = reinterpret_cast<const char*>(file);
  }
  FcPatternDestroy(font);
  return path;
}

}  // namespace

std::string FontLookup::TextFont() {
  {
    // fontconfig's parser of the system's configuration loses a few hundred bytes it never frees
    // (fontconfig's own, not ours). Only what its start-up allocates is left out of the leak check:
    // every later query (ours to free) is checked as usual.
#if MS_HAS_LSAN
    __lsan::ScopedDisabler fontconfigStartUp;
#endif
    if (!FcInit())
      return {};
  }
  std::string path = Match("sans-serif:lang=zh-cn", "Mirror\xe9\x95\x9c\xe9\x9d\xa2");  // "Mirror" + 镜面
  if (path.empty())
    path = Match("sans-serif", "Mirror");
  return path;
}

}  // namespace app
