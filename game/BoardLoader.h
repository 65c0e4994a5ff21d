// Reads boards from their JSON files. Every fault names the file and the field at fault.
//
// A board file:
//   { "title": "First light", "title_zh": "第一缕光", "reflections": 10, "max_length": 40,
//     "map": ["..E..", ".....", "..L..", "..^.."] }
// "title_zh" (the Chinese title) and the two budgets may be left out; "max_length" is the aim
// line's length budget, and a board that sets one says so on screen.
// Map legend: '.' floor, '#' wall, 'E' enemy, '^' '>' 'v' '<' the shooter facing north, east,
// south, west, and mirrors named by the two sides they join: 'L' (north and east, face NE),
// 'F' (east and south, face SE), '7' (south and west, face SW), 'J' (west and north, face NW).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/Board.h"

namespace game {

// A board that cannot be loaded: `file` and `field` say where, what() says it in full.
class BoardError : public std::runtime_error {
 public:
  BoardError(std::string file, std::string field, const std::string& problem);
  const std::string& file() const { return file_; }
  const std::string& field() const { return field_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  std::string field_;
  std::string problem_;
};

class BoardLoader {
 public:
  static constexpr int kMaxWidth = 12;
  static constexpr int kMaxHeight = 16;

  // Parses one board; `fileName` is used in errors and kept in Board::file.
  static Board Parse(const std::string& text, const std::string& fileName);
  // Reads and parses one file; throws the first fault.
  static Board LoadFile(const std::filesystem::path& file);
  // Every fault of one file, in document order (empty when the board is good, and then the
  // board is stored in `board` when given).
  static std::vector<BoardError> CheckFile(const std::filesystem::path& file, Board* board = nullptr);
  // Every *.json of the folder, in file-name order. Throws on the first bad board, or when the
  // folder is missing or holds no board.
  static std::vector<Board> LoadFolder(const std::filesystem::path& folder);
  // The text form of a facing and a heading, as used in reports ("NE", "north").
  static const char* FacingName(Facing f);
  static const char* HeadingName(Heading h);
};

}  // namespace game
