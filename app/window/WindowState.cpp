// Window size fitting and the stored window geometry ("width W", "height H", "fullscreen 0|1").
#include "app/window/WindowState.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace app {

// Turns a usable display area into a window size and keeps that size in a small text file of key
// and number pairs. Load refuses sizes outside kMinSide to kMaxSide but knows nothing of the
// display, so fitting a loaded size is left to Clamp.
WindowGeometry WindowState::FitPortrait(int usableW, int usableH) {
  usableW = std::max(usableW, kMinSide);
  // 180 * 16 / 9 is 320, so the step is at least 20.
  usableH = std::max(usableH, kMinSide * 16 / 9);
  // Whole 9:16 steps keep the shape exact.
  const int step = std::max(1, std::min(usableW / 9, usableH / 16));
  return {9 * step, 16 * step, false};
}

WindowGeometry WindowState::Clamp(WindowGeometry g, int usableW, int usableH) {
  if (g.width <= usableW && g.height <= usableH)
    return g;
  // The tighter side sets the scale: 900x1600 in 1000x800 gives k = 0.5, so 450x800.
  const double k = std::min(static_cast<double>(usableW) / g.width, static_cast<double>(usableH) / g.height);
  g.width = std::max(kMinSide, static_cast<int>(g.width * k));
  g.height = std::max(kMinSide, static_cast<int>(g.height * k));
  return g;
}

std::optional<WindowGeometry> WindowState::Load(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > static_cast<uintmax_t>(kMaxFileBytes))
    return std::nullopt;
  std::ifstream in(file);
  if (!in)
    return std::nullopt;
  WindowGeometry g;
  bool haveW = false, haveH = false;
  std::string key;
  long value = 0;
  // Pairs may come in any order, and a later duplicate wins; reading stops at the first malformed
  // pair.
  while (in >> key >> value) {
    if (key == "width") {
      // Clamped before narrowing to int, yet still out of range: 99999 becomes 16385, which the
      // final check refuses.
      g.width = static_cast<int>(std::clamp<long>(value, 0, kMaxSide + 1));
      haveW = true;
    } else if (key == "height") {
      g.height = static_cast<int>(std::clamp<long>(value, 0, kMaxSide + 1));
      haveH = true;
    } else if (key == "fullscreen") {
      g.fullscreen = value != 0;
    }
  }
  if (!haveW || !haveH || g.width < kMinSide || g.height < kMinSide || g.width > kMaxSide ||
      g.height > kMaxSide)
    return std::nullopt;
  return g;
}

bool WindowState::Save(const std::filesystem::path& file, const WindowGeometry& g) {
  std::error_code ec;
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), ec);
  const std::filesystem::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out)
      return false;
    out << "width " << g.width << "\nheight " << g.height << "\nfullscreen " << (g.fullscreen ? 1 : 0)
        << "\n";
    // Flushing exposes write errors before the rename can replace the old file.
    if (!out.flush())
      return false;
  }
  std::filesystem::rename(tmp, file, ec);
  return !ec;
}

}  // namespace app
