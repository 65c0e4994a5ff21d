// `mirrorshot completion`: prints the bash completion of the command line, generated from the
// command table (every command, subcommand and option; board files for --board, board and
// solve; folders for --data-dir and --assets). The build installs its output as the program's
// completion (share/bash-completion/completions/mirrorshot).
#pragma once

#include <string>

namespace app {

class CommandTable;

// The bash completion script of the commands of `table` as installed on a command line.
std::string BashCompletion(const CommandTable& table);

// Adds `completion` to the table.
void RegisterCompletionCommand(CommandTable& table);

}  // namespace app
