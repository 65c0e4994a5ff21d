// The command line of `mirrorshot`: the root command, its subcommands, and the options every
// command takes (data and assets folders, log file, language, -v), accepted anywhere on the line.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace CLI {
class App;
}

namespace app {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a check or a request failed
inline constexpr int kExitUsage = 2;   // bad usage, or a file or folder that is missing

class CommandLine {
 public:
  CommandLine();
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  CLI::App& root() { return *root_; }
  // A subcommand of `parent` (the root when null) that takes the common options as well, so they
  // may come before or after its name and show in its --help.
  CLI::App* addCommand(const std::string& name, const std::string& description, CLI::App* parent = nullptr);
  // The common options as parsed.
  CommonOptions& common() { return common_; }

  // Parses the arguments (without the program name). Answers the exit code when the program
  // should stop now: after --help or --version (0, text on `out`) or on bad usage (2, the message
  // and a hint on `err`); none when a command is to run.
  std::optional<int> parse(std::vector<std::string> args, std::ostream& out, std::ostream& err);
  std::optional<int> parse(int argc, char** argv, std::ostream& out, std::ostream& err);

 private:
  void addCommonOptions(CLI::App* command);
  // After an argument was left over: "unknown command ..." with the commands there are, or
  // "unexpected argument ..." (`fallback` when no command holds one).
  std::string extrasMessage(const std::string& fallback) const;
  std::unique_ptr<CLI::App> root_;
  CommonOptions common_;
};

// Validators with messages a person reads: a whole number of at least `min` (so "--levels 0" or
// "--levels abc" say what is expected instead of printing the range of the type).
std::string CheckWholeNumber(const std::string& value, long min);
// A decimal number from `min` to `max`: "2 is not between 0 and 1" otherwise.
std::string CheckNumberBetween(const std::string& value, double min, double max);
// Adds the options of `play` to `command` (the root takes them too: `mirrorshot --headless`).
void AddPlayOptions(CLI::App* command, PlayOptions& options);

// The version of this build, as `mirrorshot --version` prints it.
const char* BuildVersion();

}  // namespace app
