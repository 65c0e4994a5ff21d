// Printers for the game's enums (see Printers.h).
#pragma once

#include <ostream>

#include "game/Board.h"
#include "game/GridBeam.h"
#include "game/HintButton.h"
#include "game/Solver.h"
#include "tests/support/Printers.h"

namespace game {

// Makes the game's values readable in googletest failure messages. Cells, turns and board states
// are written out directly, while enums go through testsupport::PrintEnum with a name, or null
// when no enumerator matches. The overloads sit in the game's namespace because googletest finds
// them by argument-dependent lookup.
inline void PrintTo(const Cell& c, std::ostream* os) {
  *os << "cell (" << c.col << ", " << c.row << ")";
}

// Mirror 2 with three quarter turns prints as "mirror 2 turned 3x".
inline void PrintTo(const Turn& t, std::ostream* os) {
  *os << "mirror " << t.mirror << " turned " << t.quarterTurns << "x";
}

// Facings as digits (Facing values), enemies as 1 standing / 0 down: "facing 0312, alive 101".
inline void PrintTo(const BoardState& s, std::ostream* os) {
  *os << "facing ";
  // Without the cast a uint8_t prints as a character, so facing 3 would come out as a control byte
  // instead of the digit.
  for (uint8_t f : s.facing)
    *os << static_cast<int>(f);
  *os << ", alive ";
  for (bool a : s.alive)
    *os << (a ? '1' : '0');
}

// A single facing prints by name, whereas a board state shows digits to stay short.
inline void PrintTo(Facing v, std::ostream* os) {
  using F = Facing;
  const char* n = v == F::NE ? "NE" : v == F::SE ? "SE" : v == F::SW ? "SW" : v == F::NW ? "NW" : nullptr;
  testsupport::PrintEnum(os, "Facing", v, n);
}

inline void PrintTo(Heading v, std::ostream* os) {
  using H = Heading;
  const char* n = v == H::North   ? "North"
                  : v == H::East  ? "East"
                  : v == H::South ? "South"
                  : v == H::West  ? "West"
                                  : nullptr;
  testsupport::PrintEnum(os, "Heading", v, n);
}

// The enum is nested in BeamPath, yet lookup still reaches this namespace, the one around that
// class.
inline void PrintTo(BeamPath::End v, std::ostream* os) {
  using E = BeamPath::End;
  const char* n = v == E::Enemy        ? "Enemy"
                  : v == E::Wall       ? "Wall"
                  : v == E::MirrorBack ? "MirrorBack"
                  : v == E::OutOfReach ? "OutOfReach"
                                       : nullptr;
  testsupport::PrintEnum(os, "BeamPath::End", v, n);
}

inline void PrintTo(HintButton::State v, std::ostream* os) {
  using S = HintButton::State;
  // A state added to HintButton needs its own line here, or it arrives at PrintEnum without a
  // name.
  const char* n = v == S::Ready      ? "Ready"
                  : v == S::Loading  ? "Loading"
                  : v == S::Watching ? "Watching"
                  : v == S::Solving  ? "Solving"
                  : v == S::Hinted   ? "Hinted"
                  : v == S::NoHint   ? "NoHint"
                                     : nullptr;
  testsupport::PrintEnum(os, "HintButton::State", v, n);
}

}  // namespace game
