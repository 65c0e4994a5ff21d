// The table of every command: one line per command file, in the order the help lists them.
#include "app/commands/Commands.h"

#include "app/commands/AdsCommand.h"
#include "app/commands/AnalyticsCommand.h"
#include "app/commands/BoardCommand.h"
#include "app/commands/CompletionCommand.h"
#include "app/commands/ConfigCommand.h"
#include "app/commands/EventsCommand.h"
#include "app/commands/PlayCommand.h"
#include "app/commands/SolveCommand.h"

namespace app {

CommandTable AllCommands() {
  CommandTable table;
  RegisterPlayCommand(table);
  RegisterEventsCommands(table);
  RegisterSolveCommand(table);
  RegisterBoardCommands(table);
  RegisterConfigCommands(table);
  RegisterAdsCommands(table);
  RegisterAnalyticsCommands(table);
  RegisterCompletionCommand(table);
  return table;
}

}  // namespace app
