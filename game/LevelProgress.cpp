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
  prefs.remove(kPrefLevel);
  prefs.remove(kPrefLevelReached);
}

}  // namespace game
