// Board files: JSON with a text map, checked field by field.
#include "game/BoardLoader.h"

#include <algorithm>

#include "engine/JsonReader.h"

namespace game {

BoardError::BoardError(std::string file, std::string field, const std::string& problem)
    : std::runtime_error(file + ": " + field + ": " + problem),
      file_(std::move(file)),
      field_(std::move(field)) {}

namespace {

using nlohmann::json;

const char* TypeName(const json& v) {
  return v.type_name();
}

int ReadInt(const json& doc, const std::string& key, int fallback, int lo, int hi, const std::string& file) {
  auto it = doc.find(key);
  if (it == doc.end())
    return fallback;
  if (!it->is_number_integer())
    throw BoardError(file, key, std::string("expected an integer, found ") + TypeName(*it));
  auto v = it->get<int64_t>();
  if (v < lo || v > hi)
    throw BoardError(
        file, key,
        "must lie in " + std::to_string(lo) + ".." + std::to_string(hi) + ", found " + std::to_string(v));
  return static_cast<int>(v);
}

float ReadFloat(const json& doc, const std::string& key, float fallback, float lo, float hi,
                const std::string& file) {
  auto it = doc.find(key);
  if (it == doc.end())
    return fallback;
  if (!it->is_number())
    throw BoardError(file, key, std::string("expected a number, found ") + TypeName(*it));
  double v = it->get<double>();
  if (!(v >= lo && v <= hi))
    throw BoardError(file, key, "must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
  return static_cast<float>(v);
}

// A document the bounded reader refused, as a board error on the whole document.
BoardError DocumentError(const std::string& file, const engine::JsonReadError& e) {
  std::string where = e.position() ? "at byte " + std::to_string(*e.position()) + ": " : "";
  return BoardError(file, "(document)", where + e.reason());
}

Board FromDocument(const json& doc, const std::string& file);

}  // namespace

Board BoardLoader::Parse(const std::string& text, const std::string& file) {
  json doc;
  try {
    doc = engine::JsonReader::Parse(text, file);
  } catch (const engine::JsonReadError& e) {
    throw DocumentError(file, e);
  }
  return FromDocument(doc, file);
}

namespace {

Board FromDocument(const json& doc, const std::string& file) {
  if (!doc.is_object())
    throw BoardError(file, "(document)", "expected a JSON object");

  static const char* const kKnown[] = {"title", "map", "reflections", "max_length"};
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return it.key() == k; }) ==
        std::end(kKnown))
      throw BoardError(file, engine::JsonReader::Truncate(it.key()),
                       "unknown field (known: title, map, reflections, max_length)");

  Board b;
  b.file = file;
  auto title = doc.find("title");
  if (title == doc.end())
    throw BoardError(file, "title", "missing");
  if (!title->is_string())
    throw BoardError(file, "title", std::string("expected a text, found ") + TypeName(*title));
  b.title = title->get<std::string>();
  b.reflections = ReadInt(doc, "reflections", b.reflections, 0, 64, file);
  b.maxLength = ReadFloat(doc, "max_length", b.maxLength, 0.0f, 1000.0f, file);

  auto map = doc.find("map");
  if (map == doc.end())
    throw BoardError(file, "map", "missing");
  if (!map->is_array() || map->empty())
    throw BoardError(file, "map", "expected a non-empty list of texts");
  b.height = static_cast<int>(map->size());
  if (b.height > BoardLoader::kMaxHeight)
    throw BoardError(file, "map", "more than " + std::to_string(BoardLoader::kMaxHeight) + " rows");
  int shooters = 0;
  for (int r = 0; r < b.height; ++r) {
    const json& rowValue = (*map)[static_cast<size_t>(r)];
    const std::string field = "map[" + std::to_string(r) + "]";
    if (!rowValue.is_string())
      throw BoardError(file, field, std::string("expected a text, found ") + TypeName(rowValue));
    const std::string row = rowValue.get<std::string>();
    if (r == 0) {
      b.width = static_cast<int>(row.size());
      if (b.width == 0 || b.width > BoardLoader::kMaxWidth)
        throw BoardError(file, field,
                         "rows must hold 1.." + std::to_string(BoardLoader::kMaxWidth) + " cells");
    } else if (static_cast<int>(row.size()) != b.width) {
      throw BoardError(file, field,
                       "has " + std::to_string(row.size()) + " cells, row 0 has " + std::to_string(b.width));
    }
    for (int c = 0; c < b.width; ++c) {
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
          throw BoardError(file, field,
                           std::string("unknown cell '") + row[static_cast<size_t>(c)] + "' at column " +
                               std::to_string(c) + " (use . # E ^ > v < L F 7 J)");
      }
    }
  }
  if (shooters != 1)
    throw BoardError(file, "map", "needs exactly one shooter (^ > v <), found " + std::to_string(shooters));
  if (b.enemies.empty())
    throw BoardError(file, "map", "needs at least one enemy (E)");
  return b;
}

}  // namespace

Board BoardLoader::LoadFile(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw BoardError(name, "(file)", "cannot be read");
  json doc;
  try {
    doc = engine::JsonReader::ReadFile(file);
  } catch (const engine::JsonReadError& e) {
    throw DocumentError(name, e);
  }
  return FromDocument(doc, name);
}

std::vector<Board> BoardLoader::LoadFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw BoardError(folder.string(), "(folder)", "not a folder");
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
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
  return kNames[static_cast<int>(f) & 3];
}

const char* BoardLoader::HeadingName(Heading h) {
  static const char* const kNames[] = {"north", "east", "south", "west"};
  return kNames[static_cast<int>(h) & 3];
}

}  // namespace game
