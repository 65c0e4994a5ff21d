// The level select of the menu: a panel listing every board up to the furthest reached, a page
// at a time, each with its number, its name and whether it was won. A press on an entry, or the
// arrow keys and Enter, plays that board (LevelProgress::Pick); the progress reached stays.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {
class UIButton;
class UIText;
}  // namespace engine

namespace game {

class LevelSelect : public engine::Component {
 public:
  // Entries run row by row across the panel's width: Left and Right step one entry, Up and Down
  // a row.
  static constexpr int kColumns = 2;
  static constexpr int kRows = 6;
  static constexpr int kPerPage = kColumns * kRows;
  // Largest font sizes of an entry's name and mark; a longer one is set smaller to fit.
  static constexpr float kNameSize = 0.026f;
  static constexpr float kMarkSize = 0.022f;

  struct Entry {
    engine::Handle<engine::UIButton> button;
    engine::Handle<engine::UIText> name;  // "12  Keyhole"
    engine::Handle<engine::UIText> mark;  // the best stars, else won or not
  };
  std::vector<std::string> titles;    // every board's name, in play order
  std::vector<std::string> titlesZh;  // the same in Chinese (an empty one shows the English name)
  // The best stars won on a board (0 to 3; 0: none yet); unset, entries show won or not.
  std::function<int(size_t index)> bestStars;
  std::vector<Entry> entries;  // kPerPage, column by column
  engine::Handle<engine::UIText> heading;
  engine::Handle<engine::UIText> reachedText;
  engine::Handle<engine::UIText> pageText;
  engine::Handle<engine::UIButton> previousPage;
  engine::Handle<engine::UIButton> nextPage;

  // Shows the panel with the board Start plays selected (the stored level modulo the boards).
  void Open();
  // Hides it.
  void Close();
  // Shows the entries again when the panel is open (the language changed).
  void Refresh();
  bool isOpen() const;
  // Plays board `index` if it is listed; answers whether it was.
  bool Pick(size_t index);
  // Picks the entry shown at `slot` of the page (the buttons' handler).
  void PickSlot(int slot);
  // Turns the page by `pages` (the page buttons).
  void TurnPage(int pages);

  size_t listed() const { return listed_; }
  size_t selected() const { return selected_; }
  int page() const { return static_cast<int>(selected_ / kPerPage); }
  // Board `index`'s name in the language shown.
  std::string Title(size_t index) const;
  // "★★☆" for 2 of 3 stars.
  static std::string StarText(int stars);

  void Update() override;

 private:
  void Show();  // fills the entries of the selected board's page

  size_t listed_ = 0;
  size_t selected_ = 0;
};

}  // namespace game
