// The player's progress in the preference store. "Level" is the board to play next (the level
// scene builds it and its win stores the next one); "LevelReached" beside it keeps the furthest
// level ever stored, so that picking an earlier board to play again never loses the boards
// reached. Board `i` (zero-based) is listed once it was reached and counts as won below the
// furthest level: boards are reached only by winning the one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace game {

inline constexpr const char* kPrefLevelReached = "LevelReached";
// Best stars won on a board, 1 to 3, under this prefix and the board's zero-based index
// ("stars_0" for the first board); absent while the board has no star.
inline constexpr const char* kPrefStarsPrefix = "stars_";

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
  // Forgets the progress: play starts again at board 1 with nothing won and no star. Settings,
  // the guide having been seen and the SDK's own keys stay.
  static void Reset();

  // Boards whose stars are kept at most (the shipped set is far smaller).
  static constexpr size_t kMaxBoardsWithStars = 4096;
  // Most stars a win earns.
  static constexpr int kMaxStars = 3;
  // Stars of a win with `presses` mirror presses on a board of par `par`: 3 at par (or under),
  // 2 within par + 2, 1 otherwise; a hint taken caps them at 2. A board with no par earns none.
  static int StarsFor(int presses, std::optional<int> par, bool hintUsed);
  // Best stars won on board `index` (0 when none).
  static int Stars(size_t index);
  // Keeps `stars` for board `index` when above its best; true when they were kept.
  static bool NoteStars(size_t index, int stars);
  // Stars won over the first `boardCount` boards.
  static int TotalStars(size_t boardCount);
  static std::string StarsKey(size_t index);
};

}  // namespace game
