// The player's progress in the preference store. "Level" is the board to play next (the level
// scene builds it and its win stores the next one); "LevelReached" beside it keeps the furthest
// level ever stored, so that picking an earlier board to play again never loses the boards
// reached. Board `i` (zero-based) is listed once it was reached and counts as won below the
// furthest level: boards are reached only by winning the one before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace game {

inline constexpr const char* kPrefLevelReached = "LevelReached";

class LevelProgress {
 public:
  // The furthest level stored so far (0 on a fresh install); never below the stored "Level".
  static int32_t Reached();
  // Raises "LevelReached" to `level` if it is below.
  static void NoteReached(int32_t level);
  // Boards of `boardCount` that the level select lists: 1 + the furthest reached, at most all.
  static size_t ListedBoards(size_t boardCount);
  // True once board `index` was won.
  static bool Won(size_t index);
  // Plays board `index` next: "Level" = index; what was reached stays in "LevelReached".
  static void Pick(size_t index);
  // Forgets the progress: play starts again at board 1 with nothing won. Settings, the guide
  // having been seen and the SDK's own keys stay.
  static void Reset();
};

}  // namespace game
