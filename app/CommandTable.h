// The commands of `mirrorshot` in one table. Each command file registers its entries (words,
// help, options, how it runs, what it may write); main installs the table on the command line,
// picks the entry the line chose and runs it. A new command is a file pair under app/commands/
// and one line in app/commands/Commands.cpp.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace CLI {
class App;
}

namespace app {

class AppContext;
class CommandLine;

struct CommandEntry {
  // The words of the command: {"play"}, {"config", "refresh"}. A parent comes before its
  // subcommands in the table.
  std::vector<std::string> words;
  std::string help;
  // Adds the command's own options (bound to state the entry's functions share); may be empty.
  std::function<void(CLI::App&)> addOptions;
  // A usage fault of the parsed options, checked before anything is set up; may be empty.
  std::function<std::optional<std::string>()> check;
  // Runs the command with the common options as parsed (readOnly and logInDataDir set from this
  // entry) and the process set up; `ctx` is null for an entry that sets the process up itself.
  // An entry without `run` is a group: one of its subcommands must be named.
  std::function<int(const CommonOptions& common, AppContext* ctx)> run;
  // Neither creates nor writes the data folder.
  bool readOnly = false;
  // Without --log-file, logs into the data folder.
  bool logsInDataDir = false;
  // Sets up the process itself (run gets no AppContext).
  bool setsUpItself = false;
  // The command when none is named; the root takes its options too.
  bool isDefault = false;
};

class CommandTable {
 public:
  void add(CommandEntry entry);
  // Adds every entry, in table order, to `cl` (a subcommand under the entry of its parent words).
  void install(CommandLine& cl);
  // After parsing: the deepest entry the line named, else the default one. Null only for a table
  // without a default entry when no command was named.
  const CommandEntry* chosen() const;
  const std::vector<CommandEntry>& entries() const { return entries_; }

 private:
  std::vector<CommandEntry> entries_;
  std::vector<CLI::App*> apps_;  // per entry, once installed
};

// Runs the command the parsed line chose (see main): the usage check, the process set-up and the
// command. Answers the exit code.
int RunChosenCommand(const CommandTable& table, CommandLine& cl);

}  // namespace app
