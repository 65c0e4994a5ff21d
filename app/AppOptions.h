// Options shared by every command, and those of `play`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommonOptions {
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::filesystem::path> assetsDir;
  std::optional<std::filesystem::path> logFile;
  std::optional<std::string> lang;  // "en" or "zh"
  bool verbose = false;             // info lines on stderr too
  bool logInDataDir = false;        // without --log-file, log into <data>/mirrorshot.log
  // A command that only reads (events, solve, board, config check): the data folder is neither
  // created nor written; the platform's own files go to a scratch folder removed at exit.
  bool readOnly = false;
  // --setting KEY=VALUE: build settings that override settings.json, in order.
  std::vector<std::string> settings;
};

struct PlayOptions {
  bool headless = false;
  bool autoplay = false;
  long levels = -1;  // stop after this many boards won (-1: no limit)
  long frames = -1;  // stop after this many frames (-1: no limit)
  std::optional<double> adFill;
  // A scenario of the simulated networks: a JSON file, or the name of a shipped one.
  std::optional<std::string> adScenario;
  std::optional<unsigned> seed;
  std::optional<std::filesystem::path> screenshot;
  long screenshotFrame = -1;
  // Play this one board file (reloaded when it changes) instead of the shipped boards.
  std::optional<std::filesystem::path> board;
};

}  // namespace app
