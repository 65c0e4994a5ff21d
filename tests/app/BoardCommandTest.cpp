// Level-design tools: board check lists every fault of every board with file and field, board
// show draws the board (and one panel per shot of its solution) into a PNG, and solve goes on
// past boards it cannot find or load.
#include <gtest/gtest.h>

#include <png.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/commands/BoardCommand.h"
#include "app/commands/SolveCommand.h"
#include "game/BoardLoader.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPlatform.h"

using testsupport::TempDir;

namespace {

// A decoded picture: three bytes for each pixel, row after row from the top, with no padding
// between rows.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Looks for one pixel of exactly this colour. Blended edge pixels do not match, and an empty
  // image has none.
  bool has(uint8_t r, uint8_t g, uint8_t b) const {
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (rgb[i] == r && rgb[i + 1] == g && rgb[i + 2] == b)
        return true;
    return false;
  }
};

// Returns an empty image of width 0 if the file cannot be read, so callers check the width first.
Image ReadPng(const std::filesystem::path& file) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_file(&img, file.c_str()))
    return out;
  // The format must be set between the two libpng calls: PNG_IMAGE_SIZE computes the buffer from
  // it and from the size read out of the header.
  img.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr))
    return {};
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  return out;
}

// "First light" of the shipped boards: one mirror to turn, one shot.
const char* kGood = R"({"title": "First light", "map": [".....", "..L.E", "..^.."]})";
// Two enemies, two shots: the mirror must turn between them.
const char* kTwoShots = R"({"title": "Two", "map": [".....", "E.F.E", "..^.."]})";

}  // namespace

TEST(BoardCheck, ListsEveryFaultOfEveryBoardWithFileAndField) {
  TempDir dir;
  testsupport::WriteBytes(dir.path() / "a-good.json", kGood);
  // This board breaks many rules at once, to show that the check does not stop at the first. Its
  // map has an unknown cell, a short row, two shooters (^ and <) and no enemy.
  testsupport::WriteBytes(dir.path() / "b-bad.json",
                          R"({"title": 7, "reflections": 99, "max_length": "far", "colour": "red",
            "map": ["..X..", "...", "..^..", ".<..."]})");
  testsupport::WriteBytes(dir.path() / "c-broken.json", R"({"title": "x", "map": [)");
  testsupport::WriteBytes(dir.path() / "d-unsolvable.json",
                          R"({"title": "Walled", "map": ["..E..", "..#..", "..^.."]})");
  testsupport::WriteBytes(dir.path() / "notes.txt", "not a board");

  app::BoardOptions o;
  o.paths = {dir.path()};
  std::ostringstream out, err;
  // The exit code is 1 when a board has faults, 0 when all are good, and 2 when a path does not
  // exist, as the calls at the end show.
  EXPECT_EQ(app::RunBoardCheck(o, out, err), 1) << err.str();
  const std::string text = out.str();
  const std::string bad = (dir.path() / "b-bad.json").string();
  // Beginnings of the expected lines; the details after them are left open. The total of 4 leaves
  // out notes.txt, which is not a board file.
  const std::vector<std::string> expected = {
      (dir.path() / "a-good.json").string() + ": ok (5x3, 1 mirror, 1 enemy, solved in 1 shot",
      bad + ": colour: unknown field",
      bad + ": title: expected a text",
      bad + ": reflections: must lie in 0..64, found 99",
      bad + ": max_length: expected a number",
      bad + ": map[0]: unknown cell 'X' at column 2",
      bad + ": map[1]: has 3 cells",
      bad + ": map: needs exactly one shooter (^ > v <), found 2",
      bad + ": map: needs at least one enemy",
      (dir.path() / "c-broken.json").string() + ": (document): ",
      (dir.path() / "d-unsolvable.json").string() + ": map: ",
      "4 boards checked, 3 with faults",
  };
  size_t at = 0;
  for (const auto& line : expected) {  // in this order
    const size_t found = text.find(line, at);
    // A missing line leaves `at` where it was, so the lines after it are still searched for and
    // one run reports every gap.
    EXPECT_NE(found, std::string::npos) << "missing: " << line << "\n" << text;
    if (found != std::string::npos)
      at = found;
  }
  EXPECT_EQ(text.find("notes.txt"), std::string::npos);

  o.paths = {dir.path() / "a-good.json"};
  std::ostringstream out2, err2;
  EXPECT_EQ(app::RunBoardCheck(o, out2, err2), 0) << out2.str();
  o.paths = {dir.path() / "a-good.json", dir.path() / "gone.json"};
  std::ostringstream out3, err3;
  EXPECT_EQ(app::RunBoardCheck(o, out3, err3), 2);
  EXPECT_NE(err3.str().find("gone.json"), std::string::npos);
}

// In this map the shooter stands at column 2, row 2, the mirror above it at column 2, row 1, and
// the enemies at columns 0 and 4 of the mirror's row. One mirror setting cannot serve both, hence
// two shots.
TEST(BoardShow, DrawsTheBoardAndWithSolutionOnePanelPerShotWithItsPath) {
  TempDir dir;
  testsupport::WriteBytes(dir.path() / "two.json", kTwoShots);
  const auto plain = dir.path() / "plain.png", solved = dir.path() / "solved.png";
  app::BoardOptions o;
  o.file = dir.path() / "two.json";
  o.png = plain;
  std::ostringstream out, err;
  ASSERT_EQ(app::RunBoardShow(o, out, err), 0) << err.str();
  o.png = solved;
  o.solution = true;
  ASSERT_EQ(app::RunBoardShow(o, out, err), 0) << err.str();

  const Image a = ReadPng(plain), b = ReadPng(solved);
  // The board is 5 cells wide and 3 high, and a panel adds a margin of one cell on each side: 7 by
  // 5 cells.
  const int cell = app::BoardImage::kCell, panelWidth = (5 + 2) * cell;
  ASSERT_GT(a.width, 0);
  EXPECT_EQ(a.height,
            (3 + 2) * cell + app::BoardImage::kTitle + app::BoardImage::kCaption + app::BoardImage::kGap);
  EXPECT_EQ(b.height, a.height);
  EXPECT_EQ(b.width - a.width, panelWidth + app::BoardImage::kGap);  // a second panel for the second shot
  // Drawn with antialiasing: edges blend into many shades, not the dozen flat colours of the board.
  std::set<uint32_t> shades;
  // Packs the three channels into one number so that the set counts distinct colours: 255, 235,
  // 120 becomes 0xFFEB78.
  for (size_t i = 0; i + 2 < b.rgb.size(); i += 3)
    shades.insert(uint32_t(b.rgb[i]) << 16 | uint32_t(b.rgb[i + 1]) << 8 | b.rgb[i + 2]);
  EXPECT_GT(shades.size(), 200u);
  // Labels: the title above the panels and a caption under each, in the text colour.
  auto textIn = [&](const Image& img, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < img.width; ++x) {
        const uint8_t* p =
            &img.rgb[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 3];
        // Adds 1 for each pixel whose three channels are all above 200, which counts near-white
        // text. The yellow path has a blue of 120 and is left out.
        n += p[0] > 200 && p[1] > 200 && p[2] > 200;
      }
    return n;
  };
  EXPECT_GT(textIn(b, 0, app::BoardImage::kTitle), 20) << "no title";
  // The captions start below the title and the five cell rows of the panel.
  const int captionTop = app::BoardImage::kTitle + (3 + 2) * cell;
  EXPECT_GT(textIn(b, captionTop, captionTop + app::BoardImage::kCaption), 40) << "no captions";

  // The colour of the drawn shot path. It must be absent from the plain picture, so that finding
  // it in the other one proves a path was drawn.
  const uint8_t path[] = {255, 235, 120};
  EXPECT_FALSE(a.has(path[0], path[1], path[2]));
  EXPECT_TRUE(b.has(path[0], path[1], path[2]));

  // The panels trace the real aim line: the first shot bounces off the mirror to one enemy.
  game::Board board;
  // CheckFile returns the list of faults and fills the board, so an empty list means the board can
  // be used.
  ASSERT_TRUE(game::BoardLoader::CheckFile(dir.path() / "two.json", &board).empty());
  const game::SolveResult r = game::Solver::Solve(board);
  ASSERT_TRUE(r.solved);
  const auto panels = app::SolutionPanels(board, r.solution);
  ASSERT_EQ(panels.size(), 2u);
  for (size_t i = 0; i < panels.size(); ++i) {
    ASSERT_GE(panels[i].path.size(), 3u) << i;  // shooter, mirror, enemy
    const auto& end = panels[i].path.back();
    const auto& enemy = board.enemies[static_cast<size_t>(r.solution.shots[i].enemy)];
    // Path points are in cell units, column first and then row. Half a cell of tolerance means the
    // path ends within the enemy's cell.
    EXPECT_NEAR(end.first, static_cast<float>(enemy.col), 0.5f) << i;
    EXPECT_NEAR(end.second, static_cast<float>(enemy.row), 0.5f) << i;
  }
  // A panel shows the board as it stands before its shot, so the enemy hit by the first shot is
  // already gone in the second panel.
  EXPECT_FALSE(panels[1].alive[static_cast<size_t>(r.solution.shots[0].enemy)]);
  // Captions: shot number, presses and the turned mirrors' cells (column, row).
  int presses = 0;
  // One press turns a mirror by a quarter, so the presses are the sum of the quarter turns: turns
  // of 1 and 2 make 3 presses.
  for (const auto& t : r.solution.shots[1].turns)
    presses += t.quarterTurns;
  EXPECT_EQ(panels[1].presses, presses);
  // The shot index counts from 0 and the caption from 1, so index 1 of 2 reads "shot 2 of 2".
  const std::string caption = app::BoardImage::Caption(board, panels[1], 1, 2, true);
  EXPECT_EQ(
      caption.rfind("shot 2 of 2, " + std::to_string(presses) + (presses == 1 ? " press" : " presses"), 0),
      0u)
      << caption;
  if (presses > 0) {
    EXPECT_NE(caption.find(": 2,1"), std::string::npos) << caption;  // the one mirror, column 2 row 1
  }
  EXPECT_EQ(app::BoardImage::Caption(board, app::BoardImage::AsLoaded(board), 0, 1, false),
            "as loaded: 1 mirror, 2 enemies");

  o.file = dir.path() / "missing.json";
  std::ostringstream out2, err2;
  // A board that does not exist gives 2, while a picture that cannot be written gives 1 and an
  // error that names the file.
  EXPECT_EQ(app::RunBoardShow(o, out2, err2), 2);
  o.file = dir.path() / "two.json";
  o.png = dir.path() / "no-such-folder" / "x.png";
  std::ostringstream out3, err3;
  EXPECT_EQ(app::RunBoardShow(o, out3, err3), 1);
  EXPECT_NE(err3.str().find("x.png"), std::string::npos);
}

TEST(SolveCommand, GoesOnPastBoardsItCannotFindOrLoadAndReportsEach) {
  testsupport::TestPlatform platform;
  TempDir dir;
  testsupport::WriteBytes(dir.path() / "bad.json", R"({"title": "x", "map": ["..", "..."]})");
  testsupport::WriteBytes(dir.path() / "good.json", kGood);
  std::ostringstream out, err;
  // The faulty and the unknown board come first, so the good one is reached only if the command
  // carries on after both kinds of failure.
  const int code = app::SolveBoards(
      {(dir.path() / "bad.json").string(), "no-such-board", (dir.path() / "good.json").string()}, dir.path(),
      out, err);
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.str().find("good.json (First light"), std::string::npos) << out.str();
  // The "of 2" counts the boards that were found, including the one that did not load. The unknown
  // name is counted apart.
  EXPECT_NE(out.str().find("1 of 2 boards solved, 1 not loaded, 1 not found"), std::string::npos)
      << out.str();
  // Both faults of the one board must be reported: its second row has 3 cells where the first has
  // 2, and it has no shooter.
  EXPECT_NE(err.str().find("bad.json: map[1]: has 3 cells"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("bad.json: map: needs exactly one shooter"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("no-such-board"), std::string::npos);
}
