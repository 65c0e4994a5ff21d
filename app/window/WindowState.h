// The window's size and mode: the largest portrait (9:16) size that fits the display's usable
// area, and the size and mode the player left it in, kept in the data folder between runs.
#pragma once

#include <filesystem>
#include <optional>

namespace app {

struct WindowGeometry {
  int width = 0;
  int height = 0;
  bool fullscreen = false;
  bool operator==(const WindowGeometry&) const = default;
};

class WindowState {
 public:
  static constexpr int kMinSide = 180;    // smaller stored sizes are not taken
  static constexpr int kMaxSide = 16384;  // nor larger ones
  static constexpr int kMaxFileBytes = 256;

  // The largest 9:16 size within `usableW` x `usableH` (the display's usable area less the
  // window frame), never below kMinSide wide.
  static WindowGeometry FitPortrait(int usableW, int usableH);
  // A stored size made to fit the usable area: kept when it fits, else scaled down keeping its
  // shape (so the window never opens off screen).
  static WindowGeometry Clamp(WindowGeometry g, int usableW, int usableH);

  // The stored geometry, or none when the file is missing, too big, or not of the stored form.
  static std::optional<WindowGeometry> Load(const std::filesystem::path& file);
  // Writes the geometry (through a temporary file, so a crash leaves the old one); false on error.
  static bool Save(const std::filesystem::path& file, const WindowGeometry& g);
};

}  // namespace app
