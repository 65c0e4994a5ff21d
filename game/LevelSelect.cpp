// Level select: listing, pages, keyboard and picks.
#include "game/LevelSelect.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/LevelProgress.h"
#include "game/PlayerSettings.h"
#include "game/TextWrap.h"
#include "sdk/KEMBLocalization.h"

namespace game {

namespace {

const engine::Color kWon{0.16f, 0.46f, 0.38f, 1};
const engine::Color kToPlay{0.2f, 0.5f, 0.9f, 1};
const engine::Color kSelected{0.95f, 0.72f, 0.2f, 1};
const engine::Color kStarColor{1.0f, 0.9f, 0.45f, 1};
const engine::Color kMarkColor{0.9f, 0.95f, 0.9f, 1};
const engine::Color kStarOnSelected{0.3f, 0.2f, 0.04f, 1};

}  // namespace

void LevelSelect::Open() {
  listed_ = LevelProgress::ListedBoards(titles.size());
  // The board Start plays: the stored level counts on past the last board, so it is taken
  // modulo the boards (after 600 wins of 60 boards, board 1).
  const size_t toPlay = GameManager::BoardIndexFor(
      engine::Platform::get().prefs().getInt(kPrefLevel).value_or(0), titles.size());
  selected_ = listed_ == 0 ? 0 : std::min(toPlay, listed_ - 1);
  gameObject().SetActive(true);
  Show();
}

void LevelSelect::Close() {
  gameObject().SetActive(false);
}

void LevelSelect::Refresh() {
  if (isOpen())
    Show();
}

bool LevelSelect::isOpen() const {
  return gameObject().activeSelf();
}

bool LevelSelect::Pick(size_t index) {
  if (index >= listed_)
    return false;
  LevelProgress::Pick(index);
  world().LoadScene(kSceneGame);
  return true;
}

void LevelSelect::PickSlot(int slot) {
  Pick(static_cast<size_t>(page()) * kPerPage + static_cast<size_t>(slot));
}

void LevelSelect::TurnPage(int pages) {
  if (listed_ == 0)
    return;
  const long pageCount = static_cast<long>((listed_ + kPerPage - 1) / kPerPage);
  const long to = std::clamp(static_cast<long>(page()) + pages, 0L, pageCount - 1);
  const size_t slot = selected_ % kPerPage;
  selected_ = std::min(listed_ - 1, static_cast<size_t>(to) * kPerPage + slot);
  Show();
}

void LevelSelect::Update() {
  if (listed_ == 0)
    return;
  const engine::Input& in = world().input();
  long move = 0;
  if (in.GetKeyDown(engine::KeyCode::Up))
    move = -kColumns;
  else if (in.GetKeyDown(engine::KeyCode::Down))
    move = kColumns;
  else if (in.GetKeyDown(engine::KeyCode::Left))
    move = -1;
  else if (in.GetKeyDown(engine::KeyCode::Right))
    move = 1;
  if (move != 0) {
    selected_ = static_cast<size_t>(
        std::clamp(static_cast<long>(selected_) + move, 0L, static_cast<long>(listed_) - 1));
    Show();
  }
  if (in.GetKeyDown(engine::KeyCode::Return))
    Pick(selected_);
}

std::string LevelSelect::StarText(int stars) {
  std::string s;
  for (int i = 0; i < 3; ++i)
    s += i < stars ? "★" : "☆";
  return s;
}

std::string LevelSelect::Title(size_t index) const {
  if (index >= titles.size())
    return {};
  if (PlayerSettings::shownLanguage() == "zh" && index < titlesZh.size() && !titlesZh[index].empty())
    return titlesZh[index];
  return titles[index];
}

void LevelSelect::Show() {
  using Kemb::KEMBLocalization;
  const size_t first = static_cast<size_t>(page()) * kPerPage;
  const size_t pageCount = std::max<size_t>(1, (listed_ + kPerPage - 1) / kPerPage);
  if (auto* t = heading.get())
    t->text = KEMBLocalization::getString("levelselect");
  if (auto* t = reachedText.get())
    t->text = KEMBLocalization::getString("reached") + ": " + std::to_string(listed_) + " / " +
              std::to_string(titles.size());
  if (auto* t = pageText.get())
    t->text = std::to_string(page() + 1) + " / " + std::to_string(pageCount);
  if (auto* b = previousPage.get())
    b->interactable = page() > 0;
  if (auto* b = nextPage.get())
    b->interactable = static_cast<size_t>(page()) + 1 < pageCount;
  // One size for the names of a page: the largest at which each of them fits its part of the tile.
  float nameSize = kNameSize;
  for (size_t slot = 0; slot < entries.size() && first + slot < listed_; ++slot)
    if (const engine::UIText* t = entries[slot].name.get())
      nameSize = TextWrap::FitSize(std::to_string(first + slot + 1) + "  " + Title(first + slot), t->rect.w,
                                   nameSize);
  for (size_t slot = 0; slot < entries.size(); ++slot) {
    const Entry& e = entries[slot];
    engine::UIButton* b = e.button.get();
    if (!b)
      continue;
    const size_t index = first + slot;
    b->gameObject().SetActive(index < listed_);
    if (index >= listed_)
      continue;
    const bool won = LevelProgress::Won(index);
    b->color = index == selected_ ? kSelected : won ? kWon : kToPlay;
    // Name and mark each shrink to fit their own part of the tile, so a long title keeps its
    // gap before the mark and the mark its margin to the tile's edge.
    if (auto* t = e.name.get()) {
      t->text = std::to_string(index + 1) + "  " + Title(index);
      t->fontSize = nameSize;
      t->color = index == selected_ ? kStarOnSelected : engine::Color{1, 1, 1, 1};
    }
    const int stars = bestStars ? bestStars(index) : 0;
    if (auto* t = e.mark.get()) {
      t->text = stars > 0 ? StarText(stars) : KEMBLocalization::getString(won ? "won" : "notwon");
      t->fontSize = TextWrap::FitSize(t->text, t->rect.w, kMarkSize);
      // Dark on the yellow of the selected tile, light or star-coloured on the others.
      t->color = index == selected_ ? kStarOnSelected : stars <= 0 ? kMarkColor : kStarColor;
    }
  }
}

}  // namespace game
