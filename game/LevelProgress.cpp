// Progress kept in the preference store.
#include "game/LevelProgress.h"

#include <algorithm>

#include "engine/Platform.h"
#include "game/GameConstants.h"

namespace game {

int32_t LevelProgress::Reached() {
  const auto& prefs = engine::Platform::get().prefs();
  // An install from before the key existed has only "Level", which then is the furthest.
  return std::max({0, prefs.getInt(kPrefLevelReached).value_or(0), prefs.getInt(kPrefLevel).value_or(0)});
}

void LevelProgress::NoteReached(int32_t level) {
  auto& prefs = engine::Platform::get().prefs();
  if (prefs.getInt(kPrefLevelReached).value_or(0) < level)
    prefs.setInt(kPrefLevelReached, level);
}

size_t LevelProgress::ListedBoards(size_t boardCount) {
  return std::min(boardCount, static_cast<size_t>(Reached()) + 1);
}

bool LevelProgress::Won(size_t index) {
  return index < static_cast<size_t>(Reached());
}

void LevelProgress::Pick(size_t index) {
  NoteReached(Reached());  // what "Level" says now is kept before "Level" moves
  engine::Platform::get().prefs().setInt(kPrefLevel, static_cast<int32_t>(index));
}

void LevelProgress::Reset() {
  auto& prefs = engine::Platform::get().prefs();
  // Stars are kept only for boards won, which lie below the furthest level; the bound keeps a
  // level that counted on past the last board (or a stored value from outside) from looping long.
  const auto upTo = std::min<int64_t>(static_cast<int64_t>(Reached()) + 1, kMaxBoardsWithStars);
  for (int64_t i = 0; i < upTo; ++i)
    prefs.remove(StarsKey(static_cast<size_t>(i)));
  prefs.remove(kPrefLevel);
  prefs.remove(kPrefLevelReached);
}

std::string LevelProgress::StarsKey(size_t index) {
  return kPrefStarsPrefix + std::to_string(index);
}

int LevelProgress::StarsFor(int presses, std::optional<int> par, bool hintUsed) {
  if (!par)
    return 0;
  const int stars = presses <= *par ? 3 : presses <= *par + 2 ? 2 : 1;
  return hintUsed ? std::min(stars, 2) : stars;
}

int LevelProgress::Stars(size_t index) {
  // A stored value from outside is held to the range.
  return std::clamp(engine::Platform::get().prefs().getInt(StarsKey(index)).value_or(0), 0, kMaxStars);
}

bool LevelProgress::NoteStars(size_t index, int stars) {
  stars = std::clamp(stars, 0, kMaxStars);
  if (stars <= Stars(index))
    return false;
  engine::Platform::get().prefs().setInt(StarsKey(index), stars);
  return true;
}

int LevelProgress::TotalStars(size_t boardCount) {
  int total = 0;
  for (size_t i = 0; i < std::min<size_t>(boardCount, kMaxBoardsWithStars); ++i)
    total += Stars(i);
  return total;
}

}  // namespace game
