// A board as data: the grid read from its JSON file, before it is built into scene objects.
// Rows run from north (top of the screen, +z) to south; columns from west to east (+x).
#pragma once

#include <string>
#include <vector>

namespace game {

// Which way a mirror's reflective face points. A quarter turn moves it one step on (clockwise
// seen from above): NE -> SE -> SW -> NW -> NE. The back of a mirror stops the aim line.
enum class Facing { NE = 0, SE = 1, SW = 2, NW = 3 };

// Heading of the shooter.
enum class Heading { North = 0, East = 1, South = 2, West = 3 };

struct Cell {
  int col = 0;
  int row = 0;
  bool operator==(const Cell&) const = default;
};

struct MirrorSpec {
  Cell cell;
  Facing facing = Facing::NE;
};

struct Board {
  std::string file;              // file name the board came from ("01-first-light.json")
  std::string title;             // the board's name (level select, the board's caption)
  std::string titleZh;           // the same in Chinese; empty: the English one shows
  int width = 0;                 // columns
  int height = 0;                // rows
  int reflections = 10;          // ray casts of the aim line per frame
  float maxLength = 40.0f;       // length budget of the aim line
  bool lengthBudgetSet = false;  // the file sets "max_length" (the board then shows it)
  Cell shooter;
  Heading heading = Heading::North;
  std::vector<Cell> walls;
  std::vector<Cell> enemies;        // in reading order; enemy k is named "Enemy_k"
  std::vector<MirrorSpec> mirrors;  // in reading order; mirror k is named "Mirror_k"
};

}  // namespace game
