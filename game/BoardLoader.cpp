// Board files: JSON with a text map, checked field by field.
#include "game/BoardLoader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/JsonReader.h"
#include "sdk/KEMBConfigSchema.h"

namespace game {

// Turns board JSON into Board values, gathering faults as BoardError objects instead of stopping
// at the first. CheckFile gets a document, or the one fault that stops it, from ReadDocument and
// passes it to FromDocument, which checks fields and map cells and adds to a shared Faults list.
// LoadFile and LoadFolder build on CheckFile and throw the first fault; Parse starts from text but
// uses the same FromDocument. A Board reaches the caller only when the list is empty, because
// FromDocument can return a half-filled one.
BoardError::BoardError(std::string file, std::string field, const std::string& problem)
    : std::runtime_error(file + ": " + field + ": " + problem),
      file_(std::move(file)),
      field_(std::move(field)),
      problem_(problem) {}

namespace {

using nlohmann::json;

// A title is a label of a few words.
constexpr size_t kMaxTitleBytes = 120;

const char* TypeName(const json& v) {
  return v.type_name();
}

// Where the faults of one document go: every one is kept, in document order.
struct Faults {
  // Held by reference: the string passed in must outlive this object.
  const std::string& file;
  std::vector<BoardError> list;
  void add(const std::string& field, const std::string& problem) { list.emplace_back(file, field, problem); }
};

// An absent key gives the fallback with no fault. A wrong type or range also gives the fallback
// but records a fault, so the later fields are still checked. Both bounds are allowed: for
// "reflections", 64 passes and 65 does not.
int ReadInt(const json& doc, const std::string& key, int fallback, int lo, int hi, Faults& faults) {
  auto it = doc.find(key);
  if (it == doc.end())
    return fallback;
  // The JSON library stores 10.0 as a float, so it is refused here although its value is whole.
  if (!it->is_number_integer()) {
    faults.add(key, std::string("expected an integer, found ") + TypeName(*it));
    return fallback;
  }
  // Compared as 64 bits before narrowing: 4294967306 is reported as out of range instead of
  // wrapping to 10.
  auto v = it->get<int64_t>();
  if (v < lo || v > hi) {
    faults.add(key, "must lie in " + std::to_string(lo) + ".." + std::to_string(hi) + ", found " +
                        std::to_string(v));
    return fallback;
  }
  return static_cast<int>(v);
}

float ReadFloat(const json& doc, const std::string& key, float fallback, float lo, float hi, Faults& faults) {
  auto it = doc.find(key);
  if (it == doc.end())
    return fallback;
  // Takes whole numbers as well, so 40 and 15.5 are both fine.
  if (!it->is_number()) {
    faults.add(key, std::string("expected a number, found ") + TypeName(*it));
    return fallback;
  }
  double v = it->get<double>();
  // Negating the in-range test also refuses a NaN, for which both comparisons are false.
  if (!(v >= lo && v <= hi)) {
    faults.add(key, "must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
    return fallback;
  }
  return static_cast<float>(v);
}

// A document the bounded reader refused, as a board error on the whole document.
BoardError DocumentError(const std::string& file, const engine::JsonReadError& e) {
  std::string where = e.position() ? "at byte " + std::to_string(*e.position()) + ": " : "";
  return BoardError(file, "(document)", where + e.reason());
}

// The board of a document, with every fault found on the way in `faults` (the board is only
// usable when there is none).
// ": did you mean ..." as the configuration check says it, when a known field is near.
std::string UnknownNote(const std::string& key) {
  // The same five names stand in kKnown and in the message text of FromDocument; a new field has
  // to be added in all three.
  static const std::vector<std::string> known{"title", "title_zh", "map", "reflections", "max_length"};
  const std::string note = Kemb::KEMBConfigSchema::unknownKeyNote(key, known);
  // Searching backwards from position 0 tests only the start of the note. A note that opens
  // differently is dropped, and the message goes straight on to the list of known fields.
  return note.rfind("did you mean", 0) == 0 ? ": " + note : "";
}

// Faults are listed in the order of the checks: unknown fields, titles, budgets, then the map.
// That order decides which one a throwing caller reports. Only a document that is no object, or a
// map with no rows to read, ends the checks early.
Board FromDocument(const json& doc, Faults& faults) {
  const std::string& file = faults.file;
  Board b;
  b.file = file;
  if (!doc.is_object()) {
    faults.add("(document)", "expected a JSON object");
    return b;
  }

  static const char* const kKnown[] = {"title", "title_zh", "map", "reflections", "max_length"};
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return it.key() == k; }) ==
        std::end(kKnown))
      faults.add(engine::JsonReader::Truncate(it.key()),
                 "unknown field" + UnknownNote(it.key()) +
                     " (known: title, title_zh, map, reflections, max_length)");

  // Required, but an empty text passes.
  auto title = doc.find("title");
  if (title == doc.end())
    faults.add("title", "missing");
  else if (!title->is_string())
    faults.add("title", std::string("expected a text, found ") + TypeName(*title));
  else
    b.title = title->get<std::string>();
  if (auto zh = doc.find("title_zh"); zh != doc.end()) {
    if (!zh->is_string())
      faults.add("title_zh", std::string("expected a text, found ") + TypeName(*zh));
    else
      b.titleZh = zh->get<std::string>();
  }
  // The limit counts bytes: at three UTF-8 bytes for a common Chinese character, 120 bytes hold 40
  // of them.
  for (const auto& [field, text] :
       {std::pair<const char*, const std::string*>{"title", &b.title}, {"title_zh", &b.titleZh}})
    if (text->size() > kMaxTitleBytes)
      faults.add(field, "longer than " + std::to_string(kMaxTitleBytes) + " bytes");
  b.reflections = ReadInt(doc, "reflections", b.reflections, 0, 64, faults);
  b.maxLength = ReadFloat(doc, "max_length", b.maxLength, 0.0f, 1000.0f, faults);
  // Presence counts, not the value: a file that writes the default of 40 still shows its budget.
  b.lengthBudgetSet = doc.contains("max_length");

  auto map = doc.find("map");
  if (map == doc.end()) {
    faults.add("map", "missing");
    return b;
  }
  if (!map->is_array() || map->empty()) {
    faults.add("map", "expected a non-empty list of texts");
    return b;
  }
  b.height = static_cast<int>(map->size());
  if (b.height > BoardLoader::kMaxHeight)
    faults.add("map", "more than " + std::to_string(BoardLoader::kMaxHeight) + " rows");
  int shooters = 0;
  // A map that is too tall has its fault already; its first 16 rows are still checked and the rest
  // skipped.
  for (int r = 0; r < b.height && r < BoardLoader::kMaxHeight; ++r) {
    const json& rowValue = (*map)[static_cast<size_t>(r)];
    const std::string field = "map[" + std::to_string(r) + "]";
    if (!rowValue.is_string()) {
      faults.add(field, std::string("expected a text, found ") + TypeName(rowValue));
      continue;
    }
    const std::string row = rowValue.get<std::string>();
    // The first row of valid length sets the width. A bad length puts it back to 0, so the next
    // row is tried as the measure and later rows are not compared with a wrong one.
    if (b.width == 0) {
      b.width = static_cast<int>(row.size());
      if (b.width == 0 || b.width > BoardLoader::kMaxWidth) {
        faults.add(field, "rows must hold 1.." + std::to_string(BoardLoader::kMaxWidth) + " cells");
        b.width = 0;
        continue;
      }
    } else if (static_cast<int>(row.size()) != b.width) {
      faults.add(field, "has " + std::to_string(row.size()) + " cells, the first row has " +
                            std::to_string(b.width));
    }
    // Keeps the index inside both the row and the board: at width 5, a row of 7 has 5 cells read
    // and a row of 3 has 3.
    const int cells = std::min(static_cast<int>(row.size()), b.width);
    for (int c = 0; c < cells; ++c) {
      Cell cell{c, r};
      switch (row[static_cast<size_t>(c)]) {
        case '.':
        case ' ':
          break;
        case '#':
          b.walls.push_back(cell);
          break;
        case 'E':
          b.enemies.push_back(cell);
          break;
        case 'L':
          b.mirrors.push_back({cell, Facing::NE});
          break;
        case 'F':
          b.mirrors.push_back({cell, Facing::SE});
          break;
        case '7':
          b.mirrors.push_back({cell, Facing::SW});
          break;
        case 'J':
          b.mirrors.push_back({cell, Facing::NW});
          break;
        case '^':
        case '>':
        case 'v':
        case '<': {
          // Each shooter overwrites the one before. The count after the loop makes two or more a
          // fault, so no board with an arbitrary pick gets out.
          ++shooters;
          b.shooter = cell;
          const char ch = row[static_cast<size_t>(c)];
          b.heading = ch == '^'   ? Heading::North
                      : ch == '>' ? Heading::East
                      : ch == 'v' ? Heading::South
                                  : Heading::West;
          break;
        }
        default:
          faults.add(field, std::string("unknown cell '") + row[static_cast<size_t>(c)] + "' at column " +
                                std::to_string(c) + " (use . # E ^ > v < L F 7 J)");
      }
    }
  }
  // Rows skipped above add nothing to these totals, so one bad row can bring a second fault about
  // a shooter or an enemy.
  if (shooters != 1)
    faults.add("map", "needs exactly one shooter (^ > v <), found " + std::to_string(shooters));
  if (b.enemies.empty())
    faults.add("map", "needs at least one enemy (E)");
  return b;
}

// Reads a file into a document, or the fault that stops it.
std::optional<json> ReadDocument(const std::filesystem::path& file, Faults& faults) {
  // With an error code the test returns false instead of throwing, so a missing path and a folder
  // end in the same fault.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    faults.add("(file)", "cannot be read");
    return std::nullopt;
  }
  try {
    return engine::JsonReader::ReadFile(file);
  } catch (const engine::JsonReadError& e) {
    faults.list.push_back(DocumentError(faults.file, e));
    return std::nullopt;
  }
}

}  // namespace

Board BoardLoader::Parse(const std::string& text, const std::string& file) {
  json doc;
  try {
    doc = engine::JsonReader::Parse(text, file);
  } catch (const engine::JsonReadError& e) {
    throw DocumentError(file, e);
  }
  Faults faults{file, {}};
  Board b = FromDocument(doc, faults);
  if (!faults.list.empty())
    throw faults.list.front();
  return b;
}

std::vector<BoardError> BoardLoader::CheckFile(const std::filesystem::path& file, Board* board) {
  // Faults and Board::file carry the bare file name, without its folder.
  const std::string name = file.filename().string();
  Faults faults{name, {}};
  if (auto doc = ReadDocument(file, faults)) {
    Board b = FromDocument(*doc, faults);
    // On any fault the caller's board stays untouched.
    if (board && faults.list.empty())
      *board = std::move(b);
  }
  // A member of a local is not moved on return by itself; without std::move the list would be
  // copied.
  return std::move(faults.list);
}

Board BoardLoader::LoadFile(const std::filesystem::path& file) {
  Board b;
  std::vector<BoardError> faults = CheckFile(file, &b);
  if (!faults.empty())
    throw faults.front();
  return b;
}

std::vector<Board> BoardLoader::LoadFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw BoardError(folder.string(), "(folder)", "not a folder");
  std::vector<std::filesystem::path> files;
  // If the folder cannot be opened, the error code makes this an empty range, which ends in the
  // "holds no board" fault below. Subfolders are not entered.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
  // Directory order is unspecified, hence the sort. Names compare as text: "10-a.json" comes
  // before "2-a.json" but after "02-a.json".
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  if (files.empty())
    throw BoardError(folder.string(), "(folder)", "holds no board (*.json)");
  std::vector<Board> boards;
  boards.reserve(files.size());
  for (const auto& f : files)
    boards.push_back(LoadFile(f));
  return boards;
}

const char* BoardLoader::FacingName(Facing f) {
  static const char* const kNames[] = {"NE", "SE", "SW", "NW"};
  // The mask keeps the index in 0..3, so a value of 4 reads as "NE" again.
  return kNames[static_cast<int>(f) & 3];
}

const char* BoardLoader::HeadingName(Heading h) {
  static const char* const kNames[] = {"north", "east", "south", "west"};
  return kNames[static_cast<int>(h) & 3];
}

}  // namespace game
