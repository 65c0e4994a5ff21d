// Board name and length budget.
#include "game/BoardCaption.h"

#include <cmath>
#include <cstdio>

#include "engine/GameObject.h"
#include "engine/UIText.h"
#include "game/Board.h"
#include "game/BoardFrame.h"
#include "game/GameManager.h"
#include "game/PlayerSettings.h"
#include "sdk/KEMBLocalization.h"

namespace game {

// Builds the caption from a board's title and optional length budget, then at start writes it into
// the UIText beside this component, taking the board from the BoardFrame on the game manager's
// board object.
std::string BoardCaption::For(const Board& board) {
  std::string text =
      PlayerSettings::shownLanguage() == "zh" && !board.titleZh.empty() ? board.titleZh : board.title;
  if (board.lengthBudgetSet) {
    char n[32];
    // Budgets are whole or half cells: "15.5", "40".
    std::snprintf(n, sizeof n, "%g", std::round(board.maxLength * 10.0f) / 10.0f);
    // The separator goes in only after a title, so an untitled board shows the budget alone.
    text += (text.empty() ? "" : "  ·  ") + Kemb::KEMBLocalization::getString("shotlength") + " " + n;
  }
  return text;
}

void BoardCaption::Start() {
  auto* label = gameObject().GetComponent<engine::UIText>();
  const GameManager* gm = GameManager::instance.get();
  const engine::GameObject* board = gm ? gm->board() : nullptr;
  const BoardFrame* frame = board ? board->GetComponent<BoardFrame>() : nullptr;
  if (label && frame)
    label->text = For(frame->board);
}

}  // namespace game
